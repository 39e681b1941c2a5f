// The gacha and inventory panels in the real game in a window: the item
// pictures are drawn (25 different pictures, none empty), the reel shows
// them, the showroom's picture follows a preview, and equipping a field,
// a ball and a launcher skin changes the table. Skips when no GL context
// can be made. TAMBRELL_META_SHOTS=<folder> keeps a screenshot of each step.
#include "app/lib/GameRun.h"
#include "tutorial/TutorialUI.h"
#include "content/MetaPanels.h"
#include "content/Palette.h"
#include "data/DataSelf.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "gameplay/StageSettings.h"
#include "meta/InventoryUI.h"
#include "meta/ItemInventory.h"
#include "meta/PopupGacha.h"
#include "meta/ShopWorld.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineManager.h"
#include "popups/PopupBase.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "screens/GameScreen.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

using namespace tambrell;

/// Pixels of a picture that are drawn (not see-through).
long Drawn(const engine::Texture& t) {
    // Alpha alone decides, and the limit is strict: 128 still counts as see-through, 129 as drawn.
    long n = 0;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) n += t.At(x, y)[3] > 128;
    return n;
}

/// Sum of the colour differences of two pictures of one size.
long Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Pictures of unequal size give -1, which fails both greater-than checks in the test instead
    // of passing as a large change.
    if (a.size() != b.size()) return -1;
    long d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(int(a[i]) - int(b[i]));
    return d;
}

// Runs the whole game up to the menu, then hangs both panels on a canvas of their own. Run owns
// the game; the panel pointers are only borrowed and stay null when SetUp skips.
class MetaPanelsDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Start, which opens the window.
        window_test::UseOffscreenDriverWithoutDisplay();
        // The process id keeps test processes running side by side out of each other's saved data.
        _dir = std::filesystem::temp_directory_path() / ("tambrell-meta-draw-" + std::to_string(::getpid()));
        RunOptions options;
        options.DataDir = (_dir / "data").string();
        options.Seed = 5;
        if (const char* shots = std::getenv("TAMBRELL_META_SHOTS")) _shots = shots;
        Run = std::make_unique<GameRun>(options);
        try {
            Run->Start();
        } catch (const StartupError& e) {
            // The skip leaves SetUp here, but TearDown still runs, so it has to cope with a
            // half-made fixture.
            GTEST_SKIP() << "no window: " << e.what();
        }
        Run->Engine().SetVSyncCount(0);
        Run->Engine().GetRenderer()->SetCaptureFrames(true);
        // Sign-in, answering its prompts as a player would.
        _answerPrompts = true;
        ASSERT_TRUE(Until([] { return GameScreen::Current() && GameScreen::Current()->IsInitialize(); }, 60));
        // Being initialized does not mean the last prompt has gone: the stack must be empty and no
        // close may still be under way.
        ASSERT_TRUE(Until([] { return PopupBase::PopupStack().empty() && !PopupBase::AlredyTriggerClose(); }, 20));
        // From here popups stay until the test closes them; otherwise Until would shut an
        // information popup on the frame after it opened.
        _answerPrompts = false;
        // A first start: the tutorial cards close and the menu steps aside, so
        // the table is what the frame shows around the panels.
        auto* screen = GameScreen::Current();
        ASSERT_TRUE(Until([screen] { return screen->ScreenState() == "tutorial"; }, 20));
        // As on the last card, where its close control shows.
        auto* cards = screen->TutorialUI->GetComponent<TutorialUI>();
        cards->Trigger->SetActive(true);
        cards->Close();
        ASSERT_TRUE(Until([screen] { return screen->ScreenState() == "menu"; }, 20)) << screen->ScreenState();
        if (screen->MenuUI) screen->MenuUI->SetActive(false);
        auto& canvas = Run->Engine().CreateObject("MetaCanvas");
        canvas.AddComponent<engine::Canvas>();
        Gacha = &content::BuildGachaPanel(canvas.CreateChild("Gacha"), {[] {}, [] {}});
        // The inventory is handed the gacha panel, so that one is built first, and both exist
        // before either is initialized.
        Inventory = &content::BuildInventoryPanel(canvas.CreateChild("Inventory"),
                                                  {[] {}, GameScreen::Current()->StageSettings.Get(), Gacha});
        Gacha->init();
        Inventory->Init();
    }
    void TearDown() override {
        // The engine shuts down while its GameRun is still alive, and the folder goes last, so
        // files written on the way out are removed too.
        if (Run) Run->Engine().Shutdown();
        Run.reset();
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    // Handles at most the top popup per call and waits while one is closing, so stacked prompts
    // are answered over several frames. Popups of other kinds are left alone.
    void AnswerPrompts() {
        auto stack = PopupBase::PopupStack();
        if (stack.empty() || PopupBase::AlredyTriggerClose()) return;
        if (auto* info = dynamic_cast<PopupInfo*>(stack.back())) {
            if (info->CloseButton) info->CloseButton->Press();
        } else if (auto* consent = dynamic_cast<PopupConsent*>(stack.back())) {
            consent->SetConsent(true);
            consent->Close();
        }
    }
    // Checks before drawing, so a condition that already holds costs no frame. The limit counts
    // unscaled time and therefore also ends a wait in a paused game. The condition is asked once
    // more at the end, so it must be free of side effects.
    bool Until(const std::function<bool()>& done, double seconds) {
        auto& engine = Run->Engine();
        double end = engine.GetTime().UnscaledTime() + seconds;
        while (!done() && engine.GetTime().UnscaledTime() < end) {
            Run->Frame();
            if (_answerPrompts) AnswerPrompts();
        }
        return done();
    }
    // Waits in game time, with an unscaled limit in case that runs slowly or stops: 0.5 game
    // seconds may take up to 0.5 * 4 + 5 = 7 real ones. Running into the limit is not reported.
    void Seconds(double s) {
        double end = Run->Engine().GetTime().GameTime() + s;
        Until([&] { return Run->Engine().GetTime().GameTime() >= end; }, s * 4 + 5);
    }
    // Draws first, so changes made since the last frame are in the pixels returned.
    std::vector<std::uint8_t> Frame() {
        Run->Frame();
        int w = 0, h = 0;
        auto px = Run->Engine().GetRenderer()->ReadPixels(w, h);
        return px;
    }
    // The frame is drawn even when no folder is set, so the game advances equally with and without
    // screenshots.
    void Shot(const std::string& name) {
        Run->Frame();
        if (!_shots.empty()) Run->Engine().GetRenderer()->SaveScreenshot((_shots / (name + ".png")).string());
    }

    std::unique_ptr<GameRun> Run;
    SlotMachineManager* Gacha = nullptr;
    InventoryUI* Inventory = nullptr;

private:
    std::filesystem::path _dir;
    std::filesystem::path _shots;
    bool _answerPrompts = false;
};

TEST_F(MetaPanelsDrawTest, PicturesReelShowroomAndTheDressedTable) {
    Shot("0-table-before");
    auto tableBefore = Frame();
    Gacha->Owner().SetActive(true);
    Seconds(0.5);
    Shot("1-gacha-idle");

    // The pictures: one for each item and tier, all different, none empty.
    ASSERT_EQ(Gacha->GachaList.ItemList.size(), 25u);
    ASSERT_EQ(Gacha->GachaList.TierList.size(), 5u);
    std::set<std::vector<std::uint8_t>> distinct;
    for (auto& entry : Gacha->GachaList.ItemList) {
        ASSERT_TRUE(entry.Sprite) << Enum::Name(entry.ItemId);
        long drawn = Drawn(*entry.Sprite);
        // A 64 by 64 picture must have more than 512 drawn pixels here and, by the next check,
        // fewer than 4096.
        EXPECT_GT(drawn, entry.Sprite->Width() * entry.Sprite->Height() / 8) << Enum::Name(entry.ItemId);
        EXPECT_LT(drawn, entry.Sprite->Width() * entry.Sprite->Height()) << "a picture, not a square: "
                                                                         << Enum::Name(entry.ItemId);
        // The set keeps identical pictures once, so 25 items and 5 tiers reach 30 only if no two
        // match.
        distinct.insert(entry.Sprite->Pixels());
    }
    for (auto& entry : Gacha->GachaList.TierList) distinct.insert(entry.Sprite->Pixels());
    EXPECT_EQ(distinct.size(), 30u);

    // Set by hand so that the spin does not depend on a new player's balance.
    DataSelf::GetInstance()->User()->UserTotalDollar = 5000;
    Gacha->Owner().Find("SpinButton")->GetComponent<engine::Button>()->Press();
    Seconds(2.5);
    Shot("2-gacha-spinning");
    auto* prize = Gacha->Gacha->PopupGacha.Get();
    // Waits for the popup itself, not a fixed time, as the spin's length is not known here.
    ASSERT_TRUE(Until([&] { return prize->IsPopupActive(); }, 40));
    Seconds(0.6);
    Shot("3-gacha-prize");
    prize->CloseButton->Press();
    Seconds(0.8);
    Gacha->Owner().Find("OddsButton")->GetComponent<engine::Button>()->Press();
    Seconds(0.8);
    Shot("4-gacha-odds");
    PopupBase::HideAllActivePopup();
    Seconds(0.5);
    Gacha->Owner().SetActive(false);

    // The inventory: own a few more things, preview, equip.
    auto& user = *DataSelf::GetInstance()->User();
    for (auto id : {ItemId::Ball6, ItemId::Field3, ItemId::FireLauncher3, ItemId::SpinnerLauncher2, ItemId::Trail3})
        user.ItemDictionary[id].IsPurchased = true;
    Inventory->Owner().SetActive(true);
    Seconds(0.5);
    Shot("5-inventory-balls");
    auto* screen = Inventory->ShopWorld->Screen.Get();
    ASSERT_TRUE(screen->Sprite) << "the showroom draws its picture";
    // A copy, so the preview cannot change what it is compared with.
    auto showroomBefore = screen->Sprite->Pixels();
    // Searches the current list on every call, so no tile reference is kept across SetTypeList. A
    // missing tile throws, which fails the test.
    auto tile = [&](ItemId id) -> ItemInventory& {
        for (auto& t : Inventory->ListItem)
            if (t->Itemid == id) return *t;
        throw std::logic_error("no tile");
    };
    tile(ItemId::Ball6).Select();
    Seconds(0.3);
    Shot("6-showroom-preview");
    EXPECT_GT(Difference(screen->Sprite->Pixels(), showroomBefore), 0);
    tile(ItemId::Ball6).Equip();
    // Each type is chosen before its tile is looked up.
    for (auto [type, id] : {std::pair{ItemType::Field, ItemId::Field3}, std::pair{ItemType::Spinner, ItemId::SpinnerLauncher2}}) {
        Inventory->SetTypeList(static_cast<int>(type));
        tile(id).Select();
        Seconds(0.3);
        tile(id).Equip();
    }
    Shot("7-inventory-launcher-equipped");
    Inventory->SetTypeList(static_cast<int>(ItemType::Trail));
    // Trail1 is only previewed, not equipped.
    tile(ItemId::Trail1).Select();
    Seconds(0.8);
    Shot("7b-inventory-trail-preview");
    Inventory->Owner().SetActive(false);
    Seconds(0.5);
    Shot("8-table-after");
    // The check below asks for an average change above 8 levels per byte: a frame of 100,000 bytes
    // needs a sum over 800,000, so slight movement on the table is not enough.
    auto tableAfter = Frame();
    // The field's cloth covers most of the table: its colour changed the frame.
    EXPECT_GT(Difference(tableAfter, tableBefore), static_cast<long>(tableBefore.size()) * 8);
}

} // namespace
