// Every shared popup, with every text the game puts in it, in both languages
// and at two window sizes: each label's text, as laid out (best fit
// included), fits its rectangle without a word cut across lines, and each
// rectangle lies inside its panel (and a button's label inside its button).
// Measured with the fonts' own metrics; the real game boots headless.
#include "app/lib/GameRun.h"
#include "core/Manager.h"
#include "engine/core/Engine.h"
#include "engine/net/ScriptedHttpClient.h"
#include "engine/render/RichText.h"
#include "engine/render/TextRenderer.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "engine/services/GameServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "popups/PopupBase.h"
#include "popups/PopupConflict.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupRate.h"
#include "popups/PopupSelection.h"
#include "data/DataStatic.h"
#include "meta/BonusPrizeBox.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/PopupGameOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tambrell;

namespace {

// One popup state to measure. The name labels failures, and `open` fills the popup with its texts
// and returns it; the test itself then activates it, measures it and closes it.
struct Use {
    std::string name;
    // Runs only when the test loop reaches the entry, after the popup before it has closed.
    std::function<PopupBase*(PopupManager&)> open;
};

/// The texts each popup shows in the game.
std::vector<Use> Uses() {
    std::vector<Use> uses;
    for (const char* key : {"RequestError", "ServerLoginError", "NoConnection", "NoPlayServices",
                            "NotLoginPlayServices", "Shop/NotEnoughMoney", "Ads/NoFill"})
        uses.push_back({std::string("Info ") + key, [key](PopupManager& p) -> PopupBase* {
                            // `key` is captured by value: it points at a string literal, so it
                            // stays valid after the loop that built the entry has ended. The `&`
                            // takes the address of what the whole setter chain returns.
                            return &p.Info()->SetKeyText(key);
                        }});
    uses.push_back({"Info with an error code", [](PopupManager& p) -> PopupBase* {
                        return &p.Info()->SetKeyText("RequestError").SetCustomInfoText(
                            "The server could not handle the request (error 90021). Please try again later.");
                    }});
    uses.push_back({"Selection exit", [](PopupManager& p) -> PopupBase* {
                        return &p.Selection()->SetQuestionText("Popup/ExitGame").SetQuestionSize(45).SetReverse(true);
                    }});
    uses.push_back({"Selection opt-out", [](PopupManager& p) -> PopupBase* {
                        return &p.Selection()->SetQuestionText("Consent/OptOutQuestion").SetReverse(true);
                    }});
    uses.push_back({"Notification", [](PopupManager& p) -> PopupBase* {
                        return &p.Notification()->SetRewardText("100000").SetIcon(Enum::Icon::VeskoCoin);
                    }});
    uses.push_back({"Conflict", [](PopupManager& p) -> PopupBase* {
                        return &p.Conflict()->SetCoinText("1234567", "7654321");
                    }});
    uses.push_back({"Pause", [](PopupManager& p) -> PopupBase* { return p.Pause(); }});
    uses.push_back({"Bonus", [](PopupManager& p) -> PopupBase* { return p.Bonus(); }});
    // Three boxes open with the widest amounts of a late stage.
    uses.push_back({"Bonus opened", [](PopupManager& p) -> PopupBase* {
        // The prize is set before the boxes open. The plain "Bonus" entry stands earlier in the
        // list so that it is measured before this one opens boxes.
        p.Bonus()->SetBonusPrize(1000);
        for (int i = 0; i < 3; ++i) p.Bonus()->BonusPrizeBox[static_cast<std::size_t>(i)]->OpenBox();
        return p.Bonus();
    }});
    // With game services, so the offer's two faces show.
    for (bool win : {true, false})
        uses.push_back({win ? "GameOver win" : "GameOver loss", [win](PopupManager& p) -> PopupBase* {
            // Set on the shared instance and not put back here, so the entries after this one run
            // with it too.
            DataStatic::GetInstance()->IsPlayServicesAvailable = true;
            p.GameOver()->Show(win, 9876543, 123456);
            return p.GameOver();
        }});
    uses.push_back({"Rate", [](PopupManager& p) -> PopupBase* { return p.Rate(); }});
    uses.push_back({"Consent", [](PopupManager& p) -> PopupBase* { return p.Consent(); }});
    return uses;
}

// True when `inner` lies within `outer`, with one pixel of slack on each side for rounding. With
// `outer` from x 10 to 110, an inner left edge at 9.5 passes and one at 8.5 fails.
bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    const float slack = 1;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

/// All four corners of `inner` on the image's drawn shape (its rounded
/// corners cut off).
bool OnShape(const engine::Rect& inner, const engine::Image& image, float w, float h) {
    engine::Rect r = image.PixelRect(w, h);
    if (!Inside(inner, r)) return false;
    if (image.shape != engine::Image::Shape::Rounded) return true;
    // The corner radius is a fraction of the shorter side, at most half of it: a 200x80 image with
    // 0.5 gets 40, so its short ends are full half circles. That cap also keeps the lower bound of
    // the clamps below from passing the upper one.
    float radius = std::min(r.width, r.height) * std::clamp(image.cornerRadius, 0.0f, 0.5f);
    const float slack = 1;
    for (engine::Vec2 p : {engine::Vec2{inner.x, inner.y}, engine::Vec2{inner.x + inner.width, inner.y},
                           engine::Vec2{inner.x, inner.y + inner.height},
                           engine::Vec2{inner.x + inner.width, inner.y + inner.height}}) {
        // The nearest point to the corner in the rectangle shrunk by the radius on each side. The
        // rounded shape is everything within one radius of that smaller rectangle.
        engine::Vec2 c{std::clamp(p.x, r.x + radius, r.x + r.width - radius),
                       std::clamp(p.y, r.y + radius, r.y + r.height - radius)};
        // On a 200x80 shape at the origin with radius 40, the corner (10, 10) has (40, 40) as its
        // nearest point, 42.4 away, and fails against 41; (12, 12) is 39.6 away and passes. Four
        // corners are enough because the shape is convex.
        if (glm::length(p - c) > radius + slack) return false;
    }
    return true;
}

// Appends the enabled, non-empty labels of `o` and its descendants to `out`, parents before
// children. An inactive object ends the walk for its whole subtree. The pointers are borrowed from
// the scene.
void Labels(engine::SceneObject& o, std::vector<engine::Label*>& out) {
    if (!o.ActiveInHierarchy()) return;
    for (auto* l : o.GetComponents<engine::Label>())
        if (l->Enabled() && !l->text.empty()) out.push_back(l);
    for (std::size_t i = 0; i < o.ChildCount(); ++i) Labels(*o.Child(i), out);
}

// Starts at the object itself, so a label sharing its object with a button counts; the nearest
// button wins, and null means the label is on none.
engine::Button* ButtonAbove(engine::SceneObject& o) {
    for (auto* t = &o.GetTransform(); t; t = t->Parent())
        if (auto* b = t->Owner().GetComponent<engine::Button>()) return b;
    return nullptr;
}

class PopupTextFitTest : public ::testing::TestWithParam<std::tuple<const char*, int, int>> {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs this writable string; afterwards
        // `tmpl` holds the real folder name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "tambrell-fit-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        dataDir = tmpl;
    }
    void TearDown() override {
        // `run` is still null when the test stopped before making the game. The game is shut down
        // and destroyed before its data folder is deleted.
        if (run) run->Engine().Shutdown();
        run.reset();
        // With an error code, a folder that can't be deleted doesn't throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    // Runs frames until `done` holds, or returns false once `seconds` of game time, not wall time,
    // have passed. `done` is asked first, so no frame runs when it already holds.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        double end = run->Engine().GetTime().GameTime() + seconds;
        while (!done()) {
            if (run->Engine().GetTime().GameTime() > end) return false;
            run->Frame();
        }
        return true;
    }

    std::filesystem::path dataDir;
    std::unique_ptr<GameRun> run;
};

} // namespace

TEST_P(PopupTextFitTest, EveryTextFitsItsBox) {
    auto [language, width, height] = GetParam();
    RunOptions o;
    o.Headless = true;
    o.DataDir = dataDir.string();
    o.Language = language;
    o.WindowWidth = width;
    o.WindowHeight = height;
    o.Device = std::make_shared<engine::ScriptedDevice>();
    o.Analytics = std::make_shared<engine::ScriptedAnalyticsService>();
    o.Games = std::make_shared<engine::ScriptedGameServices>();
    o.MakeHttp = [](engine::MainThreadQueue& q) { return std::make_shared<engine::ScriptedHttpClient>(q); };
    run = std::make_unique<GameRun>(o);
    run->Start();
    auto& engine = run->Engine();
    // Everything below is measured against `width` and `height`, so the engine must really have
    // taken that size.
    ASSERT_EQ(engine.ScreenWidth(), width);
    PopupManager* popups = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The manager and its popups may not exist in the first frames, so they are looked up
            // afresh on each try.
            auto* m = Manager::GetInstance();
            popups = m ? m->Popup : nullptr;
            return engine.ActiveScene() && engine.ActiveScene()->BuildIndex() == 1 && popups && popups->Canvas();
        },
        60));
    run->Frame();
    // Whatever the sign-in opened is closed first.
    PopupBase::HideAllActivePopup();
    ASSERT_TRUE(RunUntil([] { return !PopupBase::AlredyTriggerClose(); }, 5));

    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.name);
        PopupBase* popup = use.open(*popups);
        ASSERT_TRUE(popup);
        popup->ActivatePopup();
        // Opening takes several frames; measuring waits until the popup is active and the shared
        // flag has cleared.
        ASSERT_TRUE(RunUntil([&] { return popup->IsPopupActive() && !PopupBase::AlredyTriggerClose(); }, 5));
        run->Frame();

        auto* content = popup->Content.Get();
        ASSERT_TRUE(content);
        auto* panel = content->GetComponent<engine::Image>();
        ASSERT_TRUE(panel);
        engine::Rect panelRect = panel->PixelRect(w, h);
        std::vector<engine::Label*> labels;
        Labels(*content, labels);
        // Without this a popup with no labels would pass, as the loop below would check nothing.
        EXPECT_FALSE(labels.empty());
        for (auto* label : labels) {
            SCOPED_TRACE(label->Owner().Name() + ": " + label->text);
            engine::Rect r = label->PixelRect(w, h);
            engine::TextLayout l = label->Layout(w, h);
            EXPECT_TRUE(l.Fits) << "block " << l.Width << "x" << l.Height << " in " << r.width << "x" << r.height;
            EXPECT_TRUE(Inside(r, panelRect));
            // The drawn text stays on its panel's (or button's) visible shape.
            engine::Rect block = engine::TextRenderer::BlockRect(l, label->alignment, r);
            // The label's rectangle may reach into a cut-off corner as long as the text block
            // itself doesn't, hence the block here and the plain rectangle above.
            EXPECT_TRUE(OnShape(block, *panel, w, h));
            if (auto* button = ButtonAbove(label->Owner()))
                if (auto* image = button->Owner().GetComponent<engine::Image>()) {
                    EXPECT_TRUE(Inside(r, image->PixelRect(w, h)));
                    EXPECT_TRUE(OnShape(block, *image, w, h)) << "the text runs onto the button's rounded end";
                }
            // Line starts count characters of the text without its tags, so tags must be stripped
            // before indexing.
            std::string visible = label->richText ? engine::RichText::Parse(label->text).Visible : label->text;
            for (std::size_t i = 1; i < l.LineStarts.size(); ++i) {
                // The character before each later line must be a space or newline: "play again"
                // broken at 5 has a space at 4 and passes, "playagain" broken at 4 has a "y" at 3
                // and fails. A start of 0 has nothing before it and counts as a space.
                char before = l.LineStarts[i] > 0 ? visible[l.LineStarts[i] - 1] : ' ';
                EXPECT_TRUE(before == ' ' || before == '\n') << "a word is cut before line " << i << ": " << l.Lines[i];
            }
        }
        popup->DeactivatePopup();
        // All the popups share one game run, so each must have finished closing before the next is
        // opened.
        ASSERT_TRUE(RunUntil([] { return !PopupBase::AlredyTriggerClose(); }, 5));
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, PopupTextFitTest,
                         ::testing::Values(std::make_tuple("English", 540, 960), std::make_tuple("Indonesian", 540, 960),
                                           std::make_tuple("English", 1080, 1920),
                                           std::make_tuple("Indonesian", 1080, 1920)),
                         [](const auto& info) {
                             // Gives names such as "English_540". Height is left out, so two cases
                             // with the same language and width would clash.
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
