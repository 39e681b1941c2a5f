// The options panel played as a player would: its pages and the back key,
// the volumes that apply at once and are kept even when the game is closed
// on the page, the sign-in that leaves the held records alone, consent, the
// policy (fetched, offline, scrolled), links (clicked, and stepped by keys),
// the deletion of the player's data, the controls page's rebinding and the
// reset of the player's progress with the backup tambrell-save brings back.
#include "GameHarness.h"

#include "core/AudioManager.h"
#include "core/LinkOpener.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "popups/PopupBase.h"
#include "popups/PopupManager.h"
#include "popups/PopupSelection.h"
#include "data/PlayerPrefManager.h"
#include "screens/ConsentSetting.h"
#include "screens/ControlsSetting.h"
#include "screens/LinkFocus.h"
#include "screens/GameScreen.h"
#include "screens/OpenHyperlinks.h"
#include "screens/OptionUI.h"
#include "screens/PolicyUI.h"
#include "server/LoginManager.h"
#include "ui/MenuSelector.h"
#include "ui/ScrollPosition.h"
#include "ui/TranslatedText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tambrell;
using engine::Key;
using tambrell::test::GameHarness;
using tambrell::test::HarnessOptions;

namespace {

const std::string OPTIONS = "GameScreen/OptionUI";
// The top-level domain "invalid" is reserved and does not resolve, so a request that no script
// answers cannot reach a real server.
constexpr const char* CONTENT_URL = "https://content.invalid/api/v1/request";

bool Settled() { return !PopupBase::AlredyTriggerClose(); }

// Gives the name of the one selected control under root, "" for none or a null root, and "several"
// for two or more, so an equality check also rules out a second highlight.
std::string Focused(engine::SceneObject* root) {
    if (!root) return "";
    std::string found;
    for (auto* s : root->GetComponentsInChildren<MenuSelector>())
        if (s->IsSelectActive()) found = found.empty() ? s->Owner().Name() : "several";
    return found;
}

/// The question popup as it is (the service's getter would reset it).
PopupSelection* Question() {
    // The lookup has to work while the popup is closed as well, since the tests ask the result for
    // IsPopupActive() and expect false.
    return Manager::GetInstance()->Popup->Canvas()->Find("PopupSelection")->GetComponent<PopupSelection>();
}
// Reads the label the player sees, not the translation key, so a wrong or absent translation
// shows. An unset reference or an object without a label gives "".
std::string TextOf(const engine::Ref<TranslatedText>& t) {
    auto* label = t ? t->Owner().GetComponent<engine::Label>() : nullptr;
    return label ? label->text : "";
}
// Asks for the record at every call and keeps no pointer, so it may be used on both sides of a
// Restart().
DeviceData& Device() { return *DataSelf::GetInstance()->Device(); }
// The level the audio channel plays at, as opposed to the level stored in Device(). The volume
// tests compare the two.
float Channel(Enum::AudioSource c) { return Manager::GetInstance()->Audio->Channel(c).Volume(); }

/// A config layer that names a content server (answered by the scripted client).
std::string ContentLayer() {
    // The static makes the file be written once per process, at the first call. The temporary
    // stream closes at the end of its statement, so the content is on disk before the path is
    // handed out.
    static const auto file = [] {
        auto f = std::filesystem::temp_directory_path() / ("tambrell-options-" + std::to_string(::getpid()) + ".json");
        std::ofstream(f) << nlohmann::json{{"URL_GET_CONTENT", CONTENT_URL}}.dump();
        return f;
    }();
    return file.string();
}

engine::HttpResponse PolicyReply(const std::string& content) {
    // Pairs that start with a string make nlohmann::json build objects, so the text ends up under
    // "data", then "content", beside an "error" of 0.
    nlohmann::json body{{"error", 0}, {"data", {{"name", "privacy"}, {"content", content}}}};
    return engine::HttpResponse::Reply(200, body.dump());
}

// Boots in Open() and not in SetUp, so that a test can first choose harness options and fill in
// Prepare. Tests that restart the game call ToOptions() to come back to the panel.
class OptionsTest : public ::testing::Test {
protected:
    /// Boots to the menu and opens the panel.
    void Open(HarnessOptions o = {}) {
        // The new harness is built before the assignment releases the old one, so a test that
        // opens twice calls h->Stop() in between.
        h = std::make_unique<GameHarness>(std::move(o));
        // Runs after the harness exists and before the game boots, because the start itself reads
        // what is set here, such as game services and the outcome of the sign-in.
        Prepare();
        h->Boot();
        ToOptions();
    }
    void ToOptions() {
        ASSERT_TRUE(h->RunUntilMenu());
        // Looked up again on each visit: a Restart() builds a new scene, and the pointer from the
        // one before must not be used any more.
        options = h->Find(OPTIONS)->GetComponent<OptionUI>();
        ASSERT_NE(options, nullptr);
        GameScreen::Current()->SetActiveOption(true);
        // The focus arrives some frames after the panel opens. Keys sent earlier would not reach
        // the music slider, where the tests expect to start.
        ASSERT_TRUE(h->RunUntil([&] { return Focused(h->Find(OPTIONS)) == "VolumeBar"; }, 2));
        ASSERT_EQ(h->Screen(), "options");
    }
    // Passes on the harness's answer, so ASSERT_TRUE(Press(...)) ends the test at a control that
    // could not be clicked.
    bool Press(const std::string& control) { return h->Click(OPTIONS + "/" + control); }
    engine::SceneObject* Find(const std::string& control) { return h->Find(OPTIONS + "/" + control); }
    /// The harness closes every notice it sees and notes its key: true once
    /// the notice `key` has been shown since the last call.
    bool Told(const std::string& key, double seconds = 5) {
        // Looks just at the prompts from _seen onwards. With three prompts noted before, a new
        // notice has index 3 and is found, while an equal notice among the first three does not
        // count.
        bool told = h->RunUntil([&] {
            auto& played = h->PromptsPlayed();
            return std::find(played.begin() + static_cast<std::ptrdiff_t>(_seen), played.end(), "Info:" + key) !=
                   played.end();
        }, seconds);
        // Moves on even when the notice did not come, and past other prompts that came meanwhile,
        // so the next call cannot be satisfied by an old one.
        _seen = h->PromptsPlayed().size();
        // Lets the notice finish closing, so that the test's next press meets the panel and not a
        // popup on its way out.
        h->RunUntil(Settled, 2);
        return told;
    }
    /// Presses `key` until `control` has the focus on `page` (a few presses at most).
    bool FocusBy(Key key, const std::string& page, const std::string& control) {
        // The focus is read before each press, so a control that already has it costs none. The
        // limit of 14 turns an unreachable control into a false instead of an endless loop.
        for (int i = 0; i < 14 && Focused(Find(page)) != control; ++i) h->PressKey(key);
        return Focused(Find(page)) == control;
    }
    /// Answers the question showing `key`; the next one may follow at once.
    void AnswerQuestion(const std::string& key, bool yes) {
        // Waits for the key as well as for the popup, because both reset questions use the same
        // popup: seeing it active does not tell which of them is asked.
        ASSERT_TRUE(h->RunUntil([&] {
            return Question()->IsPopupActive() && Settled() && Question()->QuestionText->Key == key;
        }, 3)) << key;
        ASSERT_TRUE(h->Click((yes ? Question()->ConfirmButton : Question()->RejectButton)->Path()));
        // Does not wait for the popup to close, as Answer() does. When a second question follows,
        // the popup may be open again before a closed state could be seen.
        h->RunFrames(1);
    }
    // For a single question: it waits for whichever question is open and returns once the popup
    // has closed and settled.
    void Answer(bool yes) {
        ASSERT_TRUE(h->RunUntil([&] { return Question()->IsPopupActive() && Settled(); }, 3));
        ASSERT_TRUE(h->Click((yes ? Question()->ConfirmButton : Question()->RejectButton)->Path()));
        ASSERT_TRUE(h->RunUntil([&] { return !Question()->IsPopupActive() && Settled(); }, 3));
    }

    // The empty default lets Open() call it without a check. Once set, it also applies to later
    // Open() calls in the same test.
    std::function<void()> Prepare = [] {};
    std::unique_ptr<GameHarness> h;
    OptionUI* options = nullptr;
    // How many of the harness's prompts earlier Told() calls have dealt with.
    std::size_t _seen = 0;
};

TEST_F(OptionsTest, EscapeGoesBackPageByPageAndTheDataPageNeedsGameServices) {
    Open();
    EXPECT_FALSE(Find("MainContent/DataSetting")->ActiveSelf()) << "without game services there is no data page";
    // Ends the first game before the second Open() builds its harness. Changing game services for
    // the running game would come after the start that reads them.
    h->Stop();

    Prepare = [&] {
        h->Device().GameServices = true;
        h->Games().SignInSucceeds = true;
    };
    Open();
    ASSERT_TRUE(Find("MainContent/DataSetting")->ActiveSelf());
    struct Case {
        const char* Button;
        const char* Page;
    };
    // Each page is opened from the main page, and Escape has to lead back there and not out of the
    // panel, so every case begins where the one before it ended.
    for (auto c : {Case{"MainContent/CreditsButton", "credits"}, Case{"MainContent/DataSetting", "data"},
                   Case{"MainContent/PolicyButton", "policy"}, Case{"MainContent/ControlsButton", "controls"}}) {
        SCOPED_TRACE(c.Page);
        ASSERT_TRUE(Press(c.Button));
        ASSERT_TRUE(h->RunUntil([&] { return options->Page() == c.Page; }, 3));
        h->PressKey(Key::Escape);
        EXPECT_EQ(options->Page(), "main");
        EXPECT_EQ(h->Screen(), "options");
    }
    // With the keys: back from a page, the focus is on the button that opened it.
    for (int i = 0; i < 5; ++i) h->PressKey(Key::Down);
    ASSERT_EQ(Focused(Find("MainContent")), "CreditsButton");
    h->PressKey(Key::Return);
    ASSERT_EQ(options->Page(), "credits") << "the page's own back button took the same press";
    ASSERT_TRUE(h->RunUntil([&] { return Focused(Find("CreditContent")) == "BackCredit"; }, 2));
    h->PressKey(Key::Escape);
    ASSERT_TRUE(h->RunUntil([&] { return Focused(Find("MainContent")) == "CreditsButton"; }, 2));
    // The pad's back key on the main page takes the next step back, out to the menu, after which
    // no page is open and Page() is "".
    h->PressKey(Key::PadBack);
    EXPECT_EQ(h->Screen(), "menu");
    EXPECT_EQ(options->Page(), "");
}

// Goes through the ways a volume gets stored: after a delay, when the game closes, and when the
// panel is left. Each part restarts the game and reads the level back.
TEST_F(OptionsTest, TheVolumesApplyAtOnceAndAreKeptWithoutClosingThePanel) {
    Open();
    // Arrows on the focused music slider; the music follows at once, the
    // effects keep their own level.
    float start = Device().BGM;
    h->PressKey(Key::Left);
    h->PressKey(Key::Left);
    EXPECT_FLOAT_EQ(Device().BGM, start - 2 * OptionUI::REMOTE_STEP);
    // The comparison above allows a small rounding error, and this one does not. Subtracting the
    // step twice in floating point may end beside 0.8f, so the level has to be rounded to
    // hundredths.
    EXPECT_EQ(Device().BGM, 0.8f) << "steps land on whole hundredths";
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::BGM), Device().BGM);
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::SFX), Device().SFX);
    EXPECT_EQ(Focused(h->Find(OPTIONS)), "VolumeBar") << "left and right move the slider, not the focus";
    h->PressKey(Key::Return);
    EXPECT_EQ(Device().BGM, 0) << "confirm mutes";
    // The stored level is 0 while muted, so the level from before has to be remembered elsewhere
    // for the second press to restore it.
    h->PressKey(Key::Return);
    EXPECT_FLOAT_EQ(Device().BGM, start - 2 * OptionUI::REMOTE_STEP) << "and brings the level back";

    options->EffectsBar->SetValue(0.6f);
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::SFX), 0.6f);
    // The effects slider drives two channels, SFX and OneShot. A change to one of them must not
    // leave the other at the old level.
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::OneShot), 0.6f);
    options->VolumeBar->SetValue(0.3f);

    // The game goes away with the panel still open, a second after the last
    // change: nothing was lost.
    h->RunSeconds(OptionUI::VOLUME_SAVE_SECONDS + 0.1);
    // The panel was not closed, and the time run before this is just over VOLUME_SAVE_SECONDS, so
    // the delayed save has had its chance while the panel was open.
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_FLOAT_EQ(Device().BGM, 0.3f);
    EXPECT_FLOAT_EQ(Device().SFX, 0.6f);
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::BGM), 0.3f);

    // Closed at once after a change: stored on the way out.
    ToOptions();
    options->VolumeBar->SetValue(0.45f);
    // A single frame is too short for the delayed save, so 0.45 can come back after the restart
    // just by being written while the game closes.
    h->RunFrames(1);
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_FLOAT_EQ(Device().BGM, 0.45f);

    // Leaving the panel stores at once.
    ToOptions();
    options->VolumeBar->SetValue(0.7f);
    // Each part uses a new level (0.3, 0.45, 0.7), so a save that did not happen shows as the
    // level of the part before.
    h->PressKey(Key::Escape);
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_FLOAT_EQ(Device().BGM, 0.7f);
}

TEST_F(OptionsTest, SigningInFromThePanelKeepsTheHeldRecordsAndTheUnsavedVolume) {
    Prepare = [&] {
        h->Device().GameServices = true;
        // The sign-in during the start has to fail, or the panel would have no login button to
        // press.
        h->Games().SignInSucceeds = false;
    };
    Open();
    ASSERT_TRUE(Find("MainContent/LoginButton")->ActiveInHierarchy());
    // The addresses are kept to be compared after the sign-in. Panels hold these records by
    // pointer, so a sign-in has to fill the existing objects and not put new ones in their place.
    UserData* player = DataSelf::GetInstance()->User();
    DeviceData* device = DataSelf::GetInstance()->Device();
    // Changed right before the sign-in and not yet saved, so a sign-in that reloads the settings
    // from storage would bring the old level back.
    options->VolumeBar->SetValue(0.2f);

    h->Games().SignInSucceeds = true;
    ASSERT_TRUE(Press("MainContent/LoginButton"));
    ASSERT_TRUE(h->RunUntil([&] { return Manager::GetInstance()->Login->IsPlatformLogin(); }, 5));
    // The platform's sign-in is only the first half. The login sequence goes on after it, so the
    // records are compared when that has ended as well.
    ASSERT_TRUE(h->RunUntil([&] { return !Manager::GetInstance()->Login->IsLoginSequence(); }, 10));
    h->RunFrames(5);
    EXPECT_EQ(DataSelf::GetInstance()->User(), player) << "the player record was replaced under the panels";
    EXPECT_EQ(DataSelf::GetInstance()->Device(), device);
    EXPECT_FLOAT_EQ(Device().BGM, 0.2f) << "an unsaved volume came back from storage";
    EXPECT_FLOAT_EQ(Channel(Enum::AudioSource::BGM), 0.2f);
    // The same object now carries the signed-in id: the record was updated in place and not merely
    // left alone.
    EXPECT_EQ(player->UserId, "player@example.com");
    EXPECT_TRUE(Find("MainContent/ActiveLogin")->ActiveInHierarchy());
    EXPECT_FALSE(Find("MainContent/LoginButton")->ActiveSelf());
    EXPECT_EQ(h->Screen(), "options");
    // The focus column skips the hidden button.
    auto* next = options->EffectsFocus->GetLink(Enum::SelectDirection::Down);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Owner().Name(), "LanguageButton");
}

TEST_F(OptionsTest, TheLanguageSwitchesTheWholeInterfaceAtOnceAndIsKept) {
    Open();
    // Finds the label anew by its path on each call, so the same helper serves before and after
    // the restart.
    auto text = [&](const std::string& path) { return h->Find(path)->GetComponent<engine::Label>()->text; };
    const std::string menuButton = "GameScreen/MenuUI/MainMenuSelector/OptionsButton/Text";
    const std::string value = OPTIONS + "/MainContent/LanguageButton/Value";
    EXPECT_EQ(text(value), "English");
    ASSERT_TRUE(Press("MainContent/LanguageButton"));
    EXPECT_EQ(Device().Language, 20);
    EXPECT_EQ(text(value), "Bahasa Indonesia");
    EXPECT_EQ(text(OPTIONS + "/MainContent/Title"), "Pengaturan");
    EXPECT_EQ(text(OPTIONS + "/MainContent/BackButton/Text"), "Kembali");
    h->PressKey(Key::Escape);
    // The menu was built in English behind the panel. Its labels have to change with the setting,
    // without being opened or built again.
    EXPECT_EQ(text(menuButton), "Pengaturan") << "the menu switched too";
    EXPECT_EQ(text("GameScreen/MenuUI/KeysHint"), "Panah memilih  ·  Enter menekan  ·  Esc kembali");
    // Key names too, on the controls page.
    ToOptions();
    ASSERT_TRUE(Press("MainContent/ControlsButton"));
    // The key's name is translated and the pad's is not: in English the same row reads "Return /
    // Pad A".
    EXPECT_EQ(TextOf(options->ControlsSetting->Rows[0].Value), "Enter / Pad A");
    EXPECT_EQ(TextOf(options->ControlsSetting->Rows[2].Value), "Panah kiri / D-pad kiri");
    h->PressKey(Key::Escape);
    h->PressKey(Key::Escape);

    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_EQ(text(menuButton), "Pengaturan");
    ToOptions();
    // One more press leads from Indonesian back to English, so the button steps round its
    // languages. It also shows that the stored choice was the starting point after the restart.
    ASSERT_TRUE(Press("MainContent/LanguageButton"));
    h->PressKey(Key::Escape);
    EXPECT_EQ(text(menuButton), "Options");
}

// The harness runs without a window, so what can be checked is the setting itself: the stored
// flag, the label beside the button, and the flag after a restart.
TEST_F(OptionsTest, FullscreenIsStoredEvenWithoutAWindow) {
    Open();
    const std::string value = OPTIONS + "/MainContent/FullscreenButton/Value";
    auto text = [&] { return h->Find(value)->GetComponent<engine::Label>()->text; };
    EXPECT_EQ(text(), "Off");
    ASSERT_TRUE(Press("MainContent/FullscreenButton"));
    EXPECT_TRUE(Device().Fullscreen);
    EXPECT_EQ(text(), "On");
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_TRUE(Device().Fullscreen);
}

TEST_F(OptionsTest, TurningConsentOffAsksFirstAndOnAppliesAtOnce) {
    Prepare = [&] {
        h->Device().GameServices = true;
        h->Games().SignInSucceeds = true;
    };
    Open();
    ASSERT_TRUE(Press("MainContent/DataSetting"));
    // Borrowed from the current scene, so it is not used any more after the restart at the end.
    auto* consent = options->ConsentSetting.Get();
    ASSERT_TRUE(consent->OnButton->ActiveSelf()) << "the harness answered yes at sign-in";
    EXPECT_TRUE(h->Analytics().IsCollecting());

    // No: nothing changes.
    ASSERT_TRUE(Press("DataContent/ConsentSwitch"));
    ASSERT_TRUE(h->RunUntil([&] { return Question()->IsPopupActive() && Settled(); }, 3));
    // rfind() with position 0 can match at the very start only, which makes this a test for a
    // prefix. The rest of the question's text is left open.
    EXPECT_EQ(TextOf(Question()->QuestionText).rfind("Stop sharing usage data?", 0), 0u);
    EXPECT_TRUE(Question()->IsReverse());
    h->PressKey(Key::Escape);
    ASSERT_TRUE(h->RunUntil([&] { return !Question()->IsPopupActive() && Settled(); }, 3));
    // The setting has three states: not asked, yes and no. Comparing with an optional that holds
    // true also fails when the answer has been lost.
    EXPECT_EQ(Device().IsConsentData, std::optional<bool>(true));
    EXPECT_TRUE(consent->OnButton->ActiveSelf());
    EXPECT_EQ(options->Page(), "data") << "Escape closed the question, not the page";

    // Yes: stored, shown and applied.
    ASSERT_TRUE(Press("DataContent/ConsentSwitch"));
    Answer(true);
    EXPECT_EQ(Device().IsConsentData, std::optional<bool>(false));
    EXPECT_TRUE(consent->OffButton->ActiveSelf());
    EXPECT_FALSE(consent->OnButton->ActiveSelf());
    EXPECT_FALSE(h->Analytics().IsCollecting());

    // On again: at once, no question.
    ASSERT_TRUE(Press("DataContent/ConsentSwitch"));
    // Gives a wrongly opened question two frames to appear before the test looks for it.
    h->RunFrames(2);
    EXPECT_FALSE(Question()->IsPopupActive());
    EXPECT_EQ(Device().IsConsentData, std::optional<bool>(true));
    EXPECT_TRUE(h->Analytics().IsCollecting());
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_EQ(Device().IsConsentData, std::optional<bool>(true));
}

// The test catches the fetch in progress, so the calls and keys before the reply are timed by the
// frame. After that it checks the recolouring and the scrolling of the same text.
TEST_F(OptionsTest, ThePolicyIsFetchedRecolouredAndScrolledAndEscapeWaitsForTheFetch) {
    HarnessOptions o;
    o.ConfigFiles = {ContentLayer()};
    std::string body = "<color=#33ccff>A</color> <color=#33ccff>B</color> <color=#33ccff>C</color>";
    // Sixty lines make the text taller than its view. Without them there would be nothing to
    // scroll, and the checks on held keys would mean nothing.
    for (int i = 0; i < 60; ++i) body += "\nA line of the policy that makes the document long enough to scroll.";
    o.ScriptHttp = [body](engine::ScriptedHttpClient& http) { http.Answer(CONTENT_URL, PolicyReply(body)); };
    Open(o);
    // The reply comes with the next frame's main-thread jobs, after that
    // frame's keys: Escape and a second press meet a fetch in progress.
    auto sent = h->Http().RequestsSent();
    options->SetActivePolicy(true);
    // Two calls without a frame between them: the second meets the first one's fetch, and the
    // request count may rise by one only.
    options->SetActivePolicy(true);
    EXPECT_TRUE(options->IsLoading());
    EXPECT_EQ(h->Http().RequestsSent(), sent + 1) << "the second press asked again";
    auto& input = h->Engine().GetInput();
    // Held for exactly one frame, the one in which the reply is due, so that Escape is seen while
    // the page is still loading. It must neither close the panel nor stop the policy from opening.
    input.KeyDown(Key::Escape);
    h->RunFrames(1);
    input.KeyUp(Key::Escape);
    ASSERT_TRUE(h->RunUntil([&] { return options->Page() == "policy"; }, 5)) << options->Page();
    EXPECT_EQ(h->Screen(), "options");
    EXPECT_FALSE(options->IsLoading());

    auto* policy = options->PolicyUI.Get();
    EXPECT_FALSE(policy->ShowsOfflineCopy());
    EXPECT_FALSE(policy->OfflineMark->ActiveSelf());
    const std::string& shown = policy->ShownText();
    EXPECT_EQ(shown.find("#33ccff"), std::string::npos);
    int greens = 0;
    // Counts the replaced colour by searching on from one past the last hit. The body has three
    // coloured letters, so three are expected, and none may keep the old colour.
    for (auto at = shown.find("#a9f91c"); at != std::string::npos; at = shown.find("#a9f91c", at + 1)) ++greens;
    EXPECT_EQ(greens, 3);

    // Held down, the arrow scrolls smoothly to the end and no further.
    h->RunFrames(2);
    auto& view = *policy->ScrollView;
    EXPECT_FLOAT_EQ(ScrollPosition::Vertical(view), 1) << "opens at the top";
    input.KeyDown(Key::Down);
    float last = 1;
    int moving = 0;
    // The position runs from 1 at the top to 0 at the end. Each frame may take off at most
    // MAX_SCROLL_STEP, with a little room for rounding, and may not go below 0.
    for (int i = 0; i < 90; ++i) {
        h->RunFrames(1);
        float now = ScrollPosition::Vertical(view);
        EXPECT_LE(last - now, PolicyUI::MAX_SCROLL_STEP + 1e-4f);
        EXPECT_GE(now, 0);
        // Adds 1 for each frame that moved the view. A jump to the end would give 1, so the demand
        // for more than 30 proves a gradual scroll.
        moving += now < last;
        last = now;
    }
    input.KeyUp(Key::Down);
    h->RunFrames(1);
    EXPECT_GT(moving, 30) << "one step per frame, not a jump";
    EXPECT_NEAR(ScrollPosition::Vertical(view), 0, 1e-4) << "at the end";
    h->PressKey(Key::Escape);
    EXPECT_EQ(options->Page(), "main");
}

TEST_F(OptionsTest, WithoutAServerOrWhenTheFetchFailsTheShippedCopyShowsMarked) {
    // No content server configured: the shipped copy, in the player's language.
    Open();
    // Switches to Indonesian first, so that the title checked below tells the player's language
    // apart from the default one.
    ASSERT_TRUE(Press("MainContent/LanguageButton"));
    ASSERT_TRUE(Press("MainContent/PolicyButton"));
    ASSERT_TRUE(h->RunUntil([&] { return options->Page() == "policy"; }, 5));
    auto* policy = options->PolicyUI.Get();
    EXPECT_TRUE(policy->ShowsOfflineCopy());
    EXPECT_TRUE(policy->OfflineMark->ActiveInHierarchy());
    EXPECT_EQ(policy->ShownText().rfind("<color=#a9f91c>Kebijakan Privasi Tambrell</color>", 0), 0u)
        << policy->ShownText().substr(0, 80);
    h->Stop();

    // A server that cannot be reached: its error notice, then the shipped copy.
    HarnessOptions o;
    // The server is configured as in the fetching test but no answer is scripted for its address,
    // so the request fails.
    o.ConfigFiles = {ContentLayer()};
    Open(o);
    ASSERT_TRUE(Press("MainContent/PolicyButton"));
    EXPECT_TRUE(Told("NoConnection"));
    ASSERT_TRUE(h->RunUntil([&] { return options->Page() == "policy"; }, 5));
    // The second Open() built a new scene, so the pointer from the first one has to be replaced
    // before it is used.
    policy = options->PolicyUI.Get();
    EXPECT_TRUE(policy->ShowsOfflineCopy());
    EXPECT_EQ(policy->ShownText().rfind("<color=#a9f91c>Tambrell Privacy Policy</color>", 0), 0u);
    // A later fetch that succeeds replaces it.
    h->PressKey(Key::Escape);
    // Scripts one reply for the same address. The page that failed before must ask again and not
    // stay with the shipped copy.
    h->Http().AnswerOnce(CONTENT_URL, PolicyReply("Fetched"));
    ASSERT_TRUE(Press("MainContent/PolicyButton"));
    ASSERT_TRUE(h->RunUntil([&] { return options->Page() == "policy" && !policy->ShowsOfflineCopy(); }, 5));
    EXPECT_EQ(policy->ShownText(), "Fetched");
    EXPECT_FALSE(policy->OfflineMark->ActiveSelf());
}

// Finds its click points by asking LinkAt() about the laid-out text, so the test does not depend
// on pixel positions that a font or a layout change would move.
TEST_F(OptionsTest, LinksOpenOnTheirTextOrOnConfirmAndNowhereElse) {
    Open();
    ASSERT_TRUE(Press("MainContent/CreditsButton"));
    h->RunFrames(1);
    auto* text = Find("CreditContent/CreditsText");
    auto* links = text->GetComponent<OpenHyperlinks>();
    auto* label = text->GetComponent<engine::Label>();
    // A point on the link's text and one on plain text.
    auto& e = h->Engine();
    // The label's rectangle in screen pixels, which is what LinkAt() and ClickAt() are given
    // below.
    auto r = label->PixelRect(static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight()));
    std::optional<engine::Vec2> onLink, offLink;
    // Tries every second row and every fourth column, from 2 pixels inside the edge. The loops end
    // once a plain point is found, which needs a link point first. With the link hit at x = 102,
    // the first column considered for plain text is 306.
    for (float y = r.y + 2; y < r.y + r.height && !offLink; y += 2)
        for (float x = r.x + 2; x < r.x + r.width && !offLink; x += 4) {
            auto link = links->LinkAt({x, y});
            if (link && !onLink) onLink = engine::Vec2{x, y};
            // Plain text right beside the link, on its line.
            if (onLink && !link && !offLink && y == onLink->y && x > onLink->x + 200) offLink = engine::Vec2{x, y};
        }
    // Both points are needed: without this check an empty optional would be dereferenced in the
    // clicks below.
    ASSERT_TRUE(onLink && offLink);
    EXPECT_EQ(*links->LinkAt(*onLink), "https://openfontlicense.org");
    h->ClickAt(*offLink);
    EXPECT_TRUE(h->Device().OpenedUrls.empty());
    h->ClickAt(*onLink);
    EXPECT_EQ(h->Device().OpenedUrls, std::vector<std::string>{"https://openfontlicense.org"});
    // Keys: up from Back to the text, and confirm.
    h->PressKey(Key::Up);
    // The text itself can take the focus, which is how its link is reached without a pointer.
    EXPECT_EQ(Focused(Find("CreditContent")), "CreditsText");
    h->PressKey(Key::Return);
    EXPECT_EQ(h->Device().OpenedUrls.size(), 2u);
}

TEST_F(OptionsTest, AFailedOpenAlwaysTellsThePlayer) {
    Open();
    struct Case {
        const char* What;
        std::string Url;
        bool Succeeds, FailsLater;
        // How many addresses reach the device: 0 for one refused beforehand, 1 for one handed
        // over, whether or not it opens in the end.
        std::size_t Handed;
    };
    const Case cases[] = {
        {"a file address is refused", "file:///etc/passwd", true, false, 0},
        {"a script is refused", "javascript:alert(1)", true, false, 0},
        {"a space that would split the argument", "https://example.org/a b", true, false, 0},
        {"nothing takes the link", "https://example.org/", false, false, 1},
        {"the opener fails afterwards", "https://example.org/?id=7", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Cleared for each case so that Handed counts this case's address alone. Told() likewise
        // leaves earlier notices out, so each failure has to show its own.
        h->Device().OpenedUrls.clear();
        h->Device().OpenUrlSucceeds = c.Succeeds;
        h->Device().OpenUrlFailsLater = c.FailsLater;
        LinkOpener::Open(c.Url);
        EXPECT_EQ(h->Device().OpenedUrls.size(), c.Handed);
        EXPECT_TRUE(Told(LinkOpener::FAILED_KEY));
    }
    // The last case left the opener failing later on, so both settings go back to success before
    // the link that has to open.
    h->Device().OpenUrlSucceeds = true;
    h->Device().OpenUrlFailsLater = false;
    EXPECT_TRUE(LinkOpener::Open("mailto:player@example.org"));
    // An absence can only be shown by waiting for a while. Half a second is used here instead of
    // the full default of five.
    EXPECT_FALSE(Told(LinkOpener::FAILED_KEY, 0.5)) << "a link that opened says nothing";
}

TEST_F(OptionsTest, DeletingMyDataOnTheDesktopAsksDeletesAndSaysWhatWasDeleted) {
    Prepare = [&] {
        h->Device().GameServices = true;
        h->Games().SignInSucceeds = true;
        // Has the analytics keep events on this machine, which gives the test something to delete.
        h->Analytics().LocalEvents = true;
    };
    Open();
    h->Analytics().CustomEvent("stage_won", {});
    ASSERT_FALSE(h->Analytics().Collected().empty());
    ASSERT_TRUE(Press("MainContent/DataSetting"));
    // Counts the calls from the start of the test on, so the expected number grows: 0 after "no",
    // 1 after the first deletion, 2 after the second.
    auto deletions = [&] {
        return std::count_if(h->Analytics().Calls().begin(), h->Analytics().Calls().end(),
                             [](auto& call) { return call.Method == "DeleteLocalEvents"; });
    };

    // "No" deletes nothing.
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    Answer(false);
    EXPECT_EQ(deletions(), 0);
    EXPECT_FALSE(h->Analytics().Collected().empty());

    // A player the game server does not know (no token): the events here.
    Device().ServerToken.clear();
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    Answer(true);
    // Without a server token the notice speaks of local data alone. With a token, below, the same
    // deletion has to give a different notice.
    EXPECT_TRUE(Told("DataDeletedLocal"));
    EXPECT_EQ(deletions(), 1);
    EXPECT_TRUE(h->Analytics().Collected().empty());

    // Known to a server that cannot delete it: the player hears that the
    // server's copy stays.
    Device().ServerToken = "token-of-this-player";
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    Answer(true);
    EXPECT_TRUE(Told("DataDeletedServerKept"));
    // The local events are deleted here too. It is just the notice that differs, because the
    // server's copy remains.
    EXPECT_EQ(deletions(), 2);

    // Events that cannot be deleted: said, never silence.
    h->Analytics().DeleteFails = true;
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    Answer(true);
    EXPECT_TRUE(Told("DeleteFailed"));
}

TEST_F(OptionsTest, WhereAnalyticsHasADataPageDeletingOpensItOrSaysThereIsNoConnection) {
    Prepare = [&] {
        h->Device().GameServices = true;
        h->Games().SignInSucceeds = true;
    };
    Open();
    ASSERT_TRUE(Press("MainContent/DataSetting"));
    h->Analytics().DataPageUrl = "https://analytics.example/me?player=42";
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    // No question is answered on this path: the press hands the player on to the data page, and
    // nothing is deleted here.
    EXPECT_EQ(h->Device().OpenedUrls, std::vector<std::string>{"https://analytics.example/me?player=42"});
    // An empty address stands for a data page that cannot be offered now, and the player has to be
    // told so.
    h->Analytics().DataPageUrl.clear();
    ASSERT_TRUE(Press("DataContent/DeleteAllButton"));
    EXPECT_TRUE(Told("NoConnection"));
}

} // namespace

// --- controls ------------------------------------------------------------------------------

TEST_F(OptionsTest, ControlsAreReboundByKeysAClashIsRefusedEscapeCancelsAndTheBindingOutlivesARestart) {
    Open();
    ASSERT_TRUE(FocusBy(Key::Down, "MainContent", "ControlsButton"));
    h->PressKey(Key::Return);
    ASSERT_EQ(options->Page(), "controls");
    auto* controls = options->ControlsSetting.Get();
    ASSERT_TRUE(h->RunUntil([&] { return Focused(Find("ControlsContent")) == "ConfirmRow"; }, 2));
    EXPECT_EQ(TextOf(controls->Rows[0].Value), "Return / Pad A");

    // Confirm onto Space: the row, then the key. The key pressed for the
    // capture moves nothing.
    h->PressKey(Key::Return);
    // The Return that starts the capture must not be captured itself. The row is still waiting
    // after the press has ended.
    ASSERT_TRUE(controls->IsCapturing());
    EXPECT_EQ(controls->Rows[0].Value->Key, "Controls/Waiting") << "the row says it waits";
    h->PressKey(Key::Space);
    EXPECT_FALSE(controls->IsCapturing());
    EXPECT_EQ(Device().Controls.ConfirmKey, "Space");
    EXPECT_EQ(controls->MessageKey(), "Controls/Bound");
    EXPECT_EQ(TextOf(controls->Rows[0].Value), "Space / Pad A");
    EXPECT_EQ(Focused(Find("ControlsContent")), "ConfirmRow");

    // Space confirms now; Return, bound away, no longer does.
    h->PressKey(Key::Down);
    ASSERT_EQ(Focused(Find("ControlsContent")), "BackRow");
    h->PressKey(Key::Return);
    // Return still reaches the page as a key but confirms nothing there, so no capture may begin
    // on the focused row.
    EXPECT_FALSE(controls->IsCapturing());
    h->PressKey(Key::Space);
    ASSERT_TRUE(controls->IsCapturing());
    // Back onto Return, which the shot holds: refused, said, nothing changed.
    const ControlsData before = Device().Controls;
    h->PressKey(Key::Return);
    // A refused key ends the capture as well. The player has to press the row again for another
    // try.
    EXPECT_FALSE(controls->IsCapturing());
    EXPECT_EQ(controls->MessageKey(), "Controls/Taken");
    // Compares the whole set of bindings with the copy taken before, so a refused key that moved
    // some other action's binding would show as well.
    EXPECT_EQ(Device().Controls, before);
    EXPECT_NE(TextOf(controls->Message).find("Shot"), std::string::npos) << TextOf(controls->Message);
    // Escape during a capture cancels it and leaves the page where it is.
    h->PressKey(Key::Space);
    ASSERT_TRUE(controls->IsCapturing());
    h->PressKey(Key::Escape);
    EXPECT_FALSE(controls->IsCapturing());
    EXPECT_EQ(controls->MessageKey(), "Controls/Cancelled");
    EXPECT_EQ(options->Page(), "controls");
    EXPECT_EQ(Device().Controls, before);
    // A pointer press on another row while one waits moves the capture there;
    // the first row shows its binding again.
    ASSERT_TRUE(Press("ControlsContent/ConfirmRow"));
    ASSERT_TRUE(Press("ControlsContent/BackRow"));
    EXPECT_TRUE(controls->IsCapturing());
    // Both rows are checked: just one may say that it waits, and the row that lost the capture
    // must not keep the waiting text.
    EXPECT_EQ(controls->Rows[0].Value->Key, "Controls/Binding");
    EXPECT_EQ(controls->Rows[1].Value->Key, "Controls/Waiting");
    h->PressKey(Key::Escape);
    EXPECT_EQ(Device().Controls, before);

    // Kept across a restart: Space confirms (mutes the focused music slider), Return does not.
    h->Restart();
    ToOptions();
    EXPECT_EQ(Device().Controls.ConfirmKey, "Space");
    float level = Device().BGM;
    // Confirm on this slider mutes, so the level has to be above 0 at first, or a working and an
    // ignored key would look the same.
    ASSERT_GT(level, 0);
    h->PressKey(Key::Return);
    EXPECT_EQ(Device().BGM, level);
    h->PressKey(Key::Space);
    EXPECT_EQ(Device().BGM, 0);
    // Brings the level back, as the second press on a muted slider does, and leaves the focus
    // where the walk below begins.
    h->PressKey(Key::Space);

    // The reset to the defaults, from the page, by keys.
    ASSERT_TRUE(FocusBy(Key::Down, "MainContent", "ControlsButton"));
    h->PressKey(Key::Space);
    ASSERT_EQ(options->Page(), "controls");
    ASSERT_TRUE(FocusBy(Key::Down, "ControlsContent", "ResetControls"));
    h->PressKey(Key::Space);
    // A default-constructed ControlsData holds the default bindings, so the reset is compared with
    // it and not with a list of key names.
    EXPECT_EQ(Device().Controls, ControlsData{});
    EXPECT_EQ(options->ControlsSetting->MessageKey(), "Controls/ResetDone");
    h->PressKey(Key::Escape);
    ASSERT_EQ(options->Page(), "main");
    EXPECT_EQ(Focused(Find("MainContent")), "ControlsButton") << "the focus comes back to the row that opened the page";
    h->PressKey(Key::Return);
    EXPECT_EQ(options->Page(), "controls") << "Return confirms again";
}

// --- reset progress ------------------------------------------------------------------------

namespace {

// Finds the backups by the start of their file name, in the data directory itself and not below
// it. The order is unspecified, so the callers use just the number found.
std::vector<std::filesystem::path> ResetBackups(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(PlayerPrefManager::RESET_BACKUP_PREFIX, 0) == 0) found.push_back(e.path());
    return found;
}

} // namespace

TEST_F(OptionsTest, ResetProgressNeedsTwoYesesKeepsABackupFirstAndTambrellSaveBringsTheOldStageBack) {
    Open();
    // Kept through the whole first half to show that a reset changes this very object, which the
    // panels hold, and does not replace it.
    UserData* held = DataSelf::GetInstance()->User();
    held->CurrentStage = 7;
    held->UserTotalDollar = 900;
    held->UserTotalRevive = 3;
    // Writes the changed record to the store, so that stage 7 and 900 are what a backup has to
    // contain and what the restore at the end has to return.
    Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true);
    // A new record for the same id supplies the expected values after a reset, so changed starting
    // amounts do not break the test.
    const UserData fresh(held->UserId);

    // A yes and then a no, or a first no: nothing changes, nothing is kept.
    for (bool firstYes : {true, false}) {
        SCOPED_TRACE(firstYes ? "yes, then no" : "no");
        ASSERT_TRUE(Press("MainContent/ResetProgress"));
        AnswerQuestion("Options/ResetQuestion", firstYes);
        if (firstYes) AnswerQuestion("Options/ResetQuestionAgain", false);
        ASSERT_TRUE(h->RunUntil([&] { return !Question()->IsPopupActive() && Settled(); }, 3));
        // Ten more frames give a wrongly queued further question time to open before its absence
        // is checked.
        h->RunFrames(10);
        EXPECT_FALSE(Question()->IsPopupActive()) << "no further question";
        EXPECT_EQ(held->CurrentStage, 7);
        EXPECT_TRUE(ResetBackups(h->DataDir()).empty());
    }

    // Two yeses while the store cannot be written: no backup, so no reset.
    std::filesystem::create_directory(h->DataDir() / "settings.dat.tmp");
    // A directory now occupies the name settings.dat.tmp, so the store cannot create a file there.
    // The backup must come first: when it cannot be written, the progress has to stay as it is.
    ASSERT_TRUE(Press("MainContent/ResetProgress"));
    AnswerQuestion("Options/ResetQuestion", true);
    AnswerQuestion("Options/ResetQuestionAgain", true);
    EXPECT_TRUE(Told("ProgressNotReset"));
    EXPECT_EQ(held->CurrentStage, 7);
    EXPECT_EQ(held->UserTotalDollar, 900);
    EXPECT_TRUE(ResetBackups(h->DataDir()).empty());
    // Takes the obstacle away, so that the same two answers succeed in the next attempt.
    std::filesystem::remove(h->DataDir() / "settings.dat.tmp");

    // Two yeses: the backup, then a new player's progress in the same record.
    ASSERT_TRUE(Press("MainContent/ResetProgress"));
    AnswerQuestion("Options/ResetQuestion", true);
    AnswerQuestion("Options/ResetQuestionAgain", true);
    EXPECT_TRUE(Told("ProgressReset"));
    ASSERT_EQ(DataSelf::GetInstance()->User(), held) << "reset in place, under the panels that hold it";
    EXPECT_EQ(held->CurrentStage, 1);
    EXPECT_EQ(held->UserTotalDollar, fresh.UserTotalDollar);
    EXPECT_EQ(held->UserTotalRevive, 0);
    EXPECT_EQ(held->ItemDictionary, fresh.ItemDictionary);
    EXPECT_TRUE(held->HasDoneTutorial()) << "the cards are not shown again";
    EXPECT_EQ(GameScreen::Current()->MenuStageText->text, "STAGE 1");
    // Exactly one backup: the declined and the failed attempts left none, and the successful reset
    // wrote a single one.
    ASSERT_EQ(ResetBackups(h->DataDir()).size(), 1u);

    // Stored: a restart plays stage 1.
    h->Restart();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_EQ(DataSelf::GetInstance()->User()->CurrentStage, 1);

    // With the game closed, tambrell-save brings the old progress back.
    h->Stop();
    const std::string tool = std::string(TAMBRELL_BUILD_DIR) + "/tambrell-save";
    // The tool's output goes beside the data directory and not into it, so the directory holds
    // nothing but the game's own files while the tool works.
    const std::string out = (h->DataDir().parent_path() / ("restore-" + std::to_string(::getpid()) + ".txt")).string();
    // The quotes keep a path with spaces in one piece. The raw status from system() is 0 just when
    // the tool ended normally with exit code 0.
    int status = std::system((tool + " restore-reset --data-dir '" + h->DataDir().string() + "' >'" + out + "' 2>&1").c_str());
    std::ifstream said(out);
    std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("Restored the \"User\" record"), std::string::npos) << text;
    // Boots the stopped harness again on the same data directory, so the stage and the amount read
    // below come from what the tool wrote there.
    h->Boot();
    ASSERT_TRUE(h->RunUntilMenu());
    EXPECT_EQ(DataSelf::GetInstance()->User()->CurrentStage, 7);
    EXPECT_EQ(DataSelf::GetInstance()->User()->UserTotalDollar, 900);
}

// --- links by keys ---------------------------------------------------------------------------

TEST_F(OptionsTest, ThePolicysLinksAreSteppedByKeysWithAHighlightAndOpenedOnConfirm) {
    HarnessOptions o;
    o.ConfigFiles = {ContentLayer()};
    // One link stands at the top and two at the end, with sixty lines between them. Stepping to a
    // later link must therefore also scroll the view.
    std::string body = "See <link=\"https://one.example/a?x=1\"><color=#33ccff>one</color></link>.";
    for (int i = 0; i < 60; ++i) body += "\nA line of the policy that makes the document long enough to scroll.";
    body += "\nWrite to <link=\"mailto:help@two.example\">two</link> or read <link=\"https://three.example\">three</link>.";
    o.ScriptHttp = [body](engine::ScriptedHttpClient& http) { http.Answer(CONTENT_URL, PolicyReply(body)); };
    Open(o);
    options->SetActivePolicy(true);
    ASSERT_TRUE(h->RunUntil([&] { return options->Page() == "policy"; }, 5));
    ASSERT_TRUE(h->RunUntil([&] { return Focused(Find("PolicyContent")) == "BackPolicy"; }, 2));
    auto* text = Find("PolicyContent/ScrollView/Content/Text");
    auto* links = text->GetComponent<LinkFocus>();
    auto* label = text->GetComponent<engine::Label>();
    auto& view = *options->PolicyUI->ScrollView;
    // The opening tag that goes around the focused link's text. Looking for the tag together with
    // the text tells which link is highlighted.
    const std::string highlight = std::string("<color=") + LinkFocus::HIGHLIGHT + ">";
    EXPECT_EQ(links->FocusedIndex(), -1);
    EXPECT_EQ(label->text.find(highlight), std::string::npos);

    // Up from Back to the text: its first link takes the focus, drawn in the highlight.
    h->PressKey(Key::Up);
    ASSERT_EQ(Focused(Find("PolicyContent")), "TextFrame");
    h->RunFrames(1);
    EXPECT_EQ(links->FocusedLink(), "https://one.example/a?x=1");
    // The expected text has the highlight tag directly before "one", so it takes the place of the
    // link's usual colour, inside the link tag and not around it.
    EXPECT_NE(label->text.find(highlight + "one</color></link>"), std::string::npos) << label->text;

    auto& input = h->Engine().GetInput();
    struct Step {
        Key key;
        bool shift;
        const char* link;
    };
    // With the links numbered from 0 and the first one focused, the steps give 1, 2, 0, 2, 1, 2.
    // The third goes round from the last link to the first, and the fourth goes round the other
    // way.
    for (auto step : {Step{Key::Tab, false, "mailto:help@two.example"}, Step{Key::Right, false, "https://three.example"},
                      Step{Key::Tab, false, "https://one.example/a?x=1"}, Step{Key::Left, false, "https://three.example"},
                      Step{Key::Tab, true, "mailto:help@two.example"},
                      Step{Key::PadRightShoulder, false, "https://three.example"}}) {
        SCOPED_TRACE(std::string(engine::KeyName(step.key)) + (step.shift ? " with Shift" : ""));
        // Shift is held around the whole press and released afterwards, so that it turns this one
        // step backwards and does not affect the next.
        if (step.shift) input.KeyDown(Key::LeftShift);
        h->PressKey(step.key);
        if (step.shift) input.KeyUp(Key::LeftShift);
        EXPECT_EQ(links->FocusedLink(), step.link);
        EXPECT_EQ(Focused(Find("PolicyContent")), "TextFrame") << "the focus stays on the text";
    }
    EXPECT_NE(label->text.find(highlight + "three</color>"), std::string::npos);
    // The view opened at 1, the top. A value below 0.3 means that stepping to the last link moved
    // it most of the way down.
    EXPECT_LT(ScrollPosition::Vertical(view), 0.3f) << "the last link is scrolled into sight";

    // Confirm, and the pad's confirm, open the focused link through the checked opener.
    h->PressKey(Key::Return);
    h->PressKey(Key::PadConfirm);
    EXPECT_EQ(h->Device().OpenedUrls, (std::vector<std::string>{"https://three.example", "https://three.example"}));

    // Leaving the text takes the highlight away.
    h->PressKey(Key::Down);
    EXPECT_EQ(Focused(Find("PolicyContent")), "BackPolicy");
    // The label is rewritten during a frame, so one has to pass before its text is checked for the
    // highlight.
    h->RunFrames(1);
    EXPECT_EQ(links->FocusedIndex(), -1);
    EXPECT_EQ(label->text.find(highlight), std::string::npos);
    // Tab from Back goes straight to the links.
    h->PressKey(Key::Tab);
    EXPECT_EQ(Focused(Find("PolicyContent")), "TextFrame");
    h->RunFrames(1);
    // The third link was focused before, but coming back starts again at the first one: the old
    // position is not kept.
    EXPECT_EQ(links->FocusedIndex(), 0);
}
