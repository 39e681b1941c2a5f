// The popup layer in the real game: the stack and Escape, the busy flag on
// real time, draw order, the request channel's notices, the consent question
// of the sign-in, the rate invitation and the reversed question.
#include "GameHarness.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupRate.h"
#include "popups/PopupRequestNotifier.h"
#include "popups/PopupSelection.h"
#include "screens/GameScreen.h"
#include "server/LoginManager.h"

#include "ui/PopupGate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tambrell;
using tambrell::test::GameHarness;

namespace {

// Drives the popup layer of a booted game through its own canvas, with key presses and clicks by
// object path, and checks what is open, what lies on top and what is stored. The fixture answers
// the popups of the sign-in and hides the rest, so its tests begin with an empty stack; the
// sign-in tests build their own harness, because the services have to be set up before Boot.
// Almost every action is followed by a run until Idle, since a popup in transition keeps the layer
// busy and Escape does nothing meanwhile.
PopupManager& Popups() { return *Manager::GetInstance()->Popup; }

// Reads the Label on the same object as the TranslatedText, so the tests compare the words on the
// screen and not the translation key.
std::string TextOf(const engine::Ref<TranslatedText>& t) {
    return t->Owner().GetComponent<engine::Label>()->text;
}

// The flag is up while a popup opens or closes, so its negation means that the next key or click
// will be taken. It has the form RunUntil wants and is passed to it directly.
bool Idle() { return !PopupBase::AlredyTriggerClose(); }

/// The tests here answer the popups themselves.
test::HarnessOptions DrivenByTest() {
    test::HarnessOptions o;
    o.PlayPrompts = false;
    return o;
}

/// Runs until sign-in ends, playing along as a player would: closes every
/// Info popup it shows (counting each title) and agrees to the consent
/// question (counted as "(consent)").
std::map<std::string, int> SignInClosingInfos(GameHarness& h) {
    std::map<std::string, int> shown;
    bool wasOpen = false;
    bool consentWasOpen = false;
    // The condition does the work as well: each time it is asked it counts what has newly opened,
    // answers the top popup if it can, and only then says whether sign-in is over.
    bool ended = h.RunUntil([&] {
        auto* canvas = Manager::GetInstance()->Popup->Canvas();
        // Early in the start there is no popup canvas yet; saying "not finished" keeps the game
        // running until there is one.
        if (!canvas) return false;
        auto* info = canvas->Find("PopupInfo")->GetComponent<PopupInfo>();
        auto* consent = canvas->Find("PopupConsent")->GetComponent<PopupConsent>();
        bool open = info->IsPopupActive();
        // Counts the change from closed to open, not the state: a popup that stays open for 30
        // checks adds one, because wasOpen is true from the second check on. The title is read
        // now, while the popup still shows it.
        if (open && !wasOpen) ++shown[TextOf(info->TitleText)];
        wasOpen = open;
        if (consent->IsPopupActive() && !consentWasOpen) ++shown["(consent)"];
        consentWasOpen = consent->IsPopupActive();
        // The last entry of the stack is the popup on top, and only that one is answered; one
        // lying beneath waits until it is on top itself. Nothing is clicked during a transition.
        auto stack = PopupBase::PopupStack();
        if (Idle() && !stack.empty()) {
            if (stack.back() == info) h.Click(info->CloseButton->Owner().Path());
            else if (stack.back() == consent) h.Click(consent->Owner().Path() + "/Content/YesButton");
        }
        // Both conditions are needed: the game screen must exist and be initialized, and the login
        // sequence must have ended. The screen is looked up on every check because it may not
        // exist yet.
        auto* screen = h.Engine().FindComponent<GameScreen>();
        return screen && screen->IsInitialize() && !Manager::GetInstance()->Login->IsLoginSequence();
    });
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. On a timeout the caller still gets the counts made so far.
    EXPECT_TRUE(ended);
    return shown;
}

class PopupTest : public testing::Test {
protected:
    void SetUp() override {
        h.Boot();
        // Sign-in shows its messages (no game services here); start from no open popup.
        SignInClosingInfos(h);
        // Sign-in can end with a popup still open. Hiding starts closing transitions, so the wait
        // after it is part of the reset: without it the first Show or key of a test could fall
        // into the busy time.
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    // The order is bottom to top: with A opened first and B after it, the result is {A, B} and
    // back() is B.
    std::vector<PopupBase*> Stack() const { return PopupBase::PopupStack(); }

    // A member, so every test gets a harness of its own, made before SetUp boots it.
    GameHarness h{DrivenByTest()};
};

} // namespace

TEST_F(PopupTest, EscapeClosesOnlyTheTopPopupAndWaitsForTheTransition) {
    int closedInfo = 0;
    EXPECT_FALSE(PopupBlocksInput());
    PopupInfo* info = Popups().Info();
    // The listener counts how often the info popup is closed by its button. It must stay at 0
    // while Escape closes the question lying above.
    info->SetKeyText("NoConnection").SetButtonListener([&] { ++closedInfo; }).Show();
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    EXPECT_TRUE(PopupBlocksInput()); // navigation and the shot controls hold off
    PopupSelection* question = Popups().Selection();
    question->SetQuestionText("Popup/ExitGame").Show();

    // The question is active from Show on, but its opening still runs, so this Escape must be
    // dropped, not kept for later.
    h.PressKey(engine::Key::Escape); // still opening: nothing closes
    EXPECT_TRUE(question->IsPopupActive());
    ASSERT_TRUE(h.RunUntil(Idle, 2));

    h.PressKey(engine::Key::Escape);
    EXPECT_FALSE(question->IsPopupActive());
    EXPECT_TRUE(info->IsPopupActive());
    // The info popup is still in the stack and its listener has not run: one Escape reaches one
    // popup.
    EXPECT_EQ(Stack(), std::vector<PopupBase*>{info});
    EXPECT_EQ(closedInfo, 0);

    // Closing is a transition too; without this wait the second Escape would be ignored like the
    // first one.
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    h.PressKey(engine::Key::Escape);
    EXPECT_FALSE(info->IsPopupActive());
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(closedInfo, 1) << "Escape clicks the close button, so its listener runs";
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    EXPECT_FALSE(PopupBlocksInput());

    // The next user starts from a reset popup: no listener of the last use, default texts.
    Popups().Info()->Show();
    // Asking the manager for the popup is what resets it. The pointer in info is still good for
    // the checks below, as the same popup is handed out again.
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    EXPECT_EQ(TextOf(info->TitleText), "");
    EXPECT_EQ(TextOf(info->CloseButtonText), "OK");
    h.PressKey(engine::Key::Escape);
    // Still 1 after another Escape: the listener set at the start of the test was dropped by the
    // reset.
    EXPECT_EQ(closedInfo, 1);
}

TEST_F(PopupTest, TransitionsRunOnRealTimeWhileTheGameIsPaused) {
    // With a time scale of 0 no game time passes, so a transition measured in game time would
    // never end and the pause popup could not be closed again.
    h.Engine().GetTime().SetTimeScale(0);
    PopupPauseGame* pause = Popups().Pause();
    pause->Show();
    // Show raises the busy flag at once, before a frame has run.
    EXPECT_TRUE(PopupBase::AlredyTriggerClose());
    h.RunFrames(30); // 0.5 s of real time, no game time
    EXPECT_TRUE(pause->IsPopupActive());
    EXPECT_TRUE(pause->Content->ActiveSelf());
    EXPECT_FALSE(PopupBase::AlredyTriggerClose());
    h.PressKey(engine::Key::Escape);
    // The popup counts as closed as soon as Escape is taken, although its closing transition is
    // still running; that is why more frames are run before the next Show.
    EXPECT_FALSE(pause->IsPopupActive());
    EXPECT_TRUE(Stack().empty());

    // A transition that never reports (its animator stopped) frees the input
    // after one second of real time.
    h.RunFrames(30);
    // Without its animator the popup can no longer report the end of its transition, which leaves
    // the time limit as the only way for the flag to fall.
    pause->Owner().GetComponent<engine::Animator>()->SetEnabled(false);
    pause->Show();
    // At 60 frames a second, 54 frames are 0.9 s, just short of the limit. The 8 frames that
    // follow make 62, about 1.03 s, just past it.
    h.RunFrames(54); // 0.9 s
    EXPECT_TRUE(PopupBase::AlredyTriggerClose());
    h.RunFrames(8);
    EXPECT_FALSE(PopupBase::AlredyTriggerClose());
    h.Engine().GetTime().SetTimeScale(1);
}

TEST_F(PopupTest, TheStackFollowsOpeningAndClosingAndTheLastOpenedDrawsOnTop) {
    PopupInfo* a = Popups().Info();
    PopupNotification* b = Popups().Notification();
    // The steps and the expected stacks hold base pointers, so the two popups are converted once
    // here and compared by identity.
    PopupBase* A = a;
    PopupBase* B = b;
    struct Step {
        PopupBase* popup;
        bool open;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<PopupBase*> stack;
    };
    // Opening a popup that is already open moves it to the top and does not add a second entry:
    // {A, B} becomes {B, A}. Closing A after that therefore leaves {B}, with no older A coming
    // back.
    const Case cases[] = {
        {"open A, B, close A", {{A, true}, {B, true}, {A, false}}, {B}},
        {"open A, B, A", {{A, true}, {B, true}, {A, true}}, {B, A}},
        {"open A, B, A, close A", {{A, true}, {B, true}, {A, true}, {A, false}}, {B}},
        {"open B, A", {{B, true}, {A, true}}, {B, A}},
    };
    auto* events = engine::EventSystem::Find(h.Engine());
    ASSERT_NE(events, nullptr);
    engine::Vec2 centre{h.Engine().ScreenWidth() / 2.0f, h.Engine().ScreenHeight() / 2.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            // Each step waits for its transition to end, so that the next one is not lost to the
            // busy flag.
            s.popup->TogglePopup(s.open);
            ASSERT_TRUE(h.RunUntil(Idle, 2));
        }
        EXPECT_EQ(Stack(), c.stack);
        PopupBase* top = c.stack.back();
        for (PopupBase* below : c.stack)
            if (below != top) {
                // Siblings are drawn in order, so the popup opened last needs a higher index than
                // each one below it.
                EXPECT_GT(top->Owner().SiblingIndex(), below->Owner().SiblingIndex());
            }
        engine::SceneObject* hit = events->HitTest(centre);
        ASSERT_NE(hit, nullptr);
        // rfind with position 0 asks whether the path begins with the prefix. The slash makes the
        // hit a descendant of the top popup and rules out another object whose name merely starts
        // the same way.
        EXPECT_EQ(hit->Path().rfind(top->Owner().Path() + "/", 0), 0u) << hit->Path() << " is hit at the centre";

        // The cases share the same two popups, so each one has to leave both closed and the layer
        // idle for the next.
        PopupBase::HideAllActivePopup();
        EXPECT_TRUE(Stack().empty());
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        EXPECT_FALSE(A->IsPopupActive());
        EXPECT_FALSE(B->IsPopupActive());
    }
}

TEST_F(PopupTest, ARequestErrorShowsInfoWithTheCodeAndRunsTheCallbackOnClose) {
    int closed = 0;
    PopupInfo* info = Popups().Info();
    // The notifier is built by hand on the real popup manager, so the notice is tested without a
    // failing request behind it.
    PopupRequestNotifier notifier{engine::Ref<PopupManager>(&Popups())};
    RequestErrorNotice notice;
    notice.Code = 1234;
    notice.KeyText = "RequestError";
    notice.MessageKey = "Popup/RequestError";
    notifier.Show(notice, [&] { ++closed; });
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    ASSERT_TRUE(info->IsPopupActive());
    EXPECT_EQ(TextOf(info->TitleText), "Something Went Wrong");
    EXPECT_NE(TextOf(info->InfoText).find("(error 1234)"), std::string::npos) << TextOf(info->InfoText);
    // Showing the notice must not run the callback. Whoever sent the request goes on only when the
    // player has closed the message.
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(h.Click(info->CloseButton->Owner().Path()));
    // The count is checked with no wait after the click: the callback runs with the click, not at
    // the end of the closing transition.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(info->IsPopupActive());
}


TEST(PopupSignInTest, AnUnreachableServerShowsNoConnectionOncePerSignIn) {
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's configuration. The stream below is a temporary, so the file is closed and
    // complete before the harness is built.
    auto layer = std::filesystem::temp_directory_path() / ("tambrell-popups-" + std::to_string(::getpid()) + ".json");
    std::ofstream(layer) << nlohmann::json{{"URL_BASE", "https://game.invalid/"},
                                           {"URL_GET_CONTENT", "https://content.invalid/api/v1/request"},
                                           {"GAME_ID", "tambrell-test"},
                                           {"SERVER_KEY_SECRET", "009e604a6e419cd6a010ed980eea3d8a"}}
                                .dump();
    test::HarnessOptions o = DrivenByTest();
    o.ConfigFiles = {layer.string()};
    GameHarness h(o);
    // Set before Boot, because the sign-in that Boot leads to depends on them.
    h.Device().GameServices = true;
    h.Games().SignInSucceeds = true;
    h.Boot();
    auto shown = SignInClosingInfos(h);
    std::filesystem::remove(layer);
    // More than one request went out, so the single "No Connection" below shows that several
    // failures lead to one message, not that there was only one failure.
    EXPECT_GT(h.Http().RequestsSent(), 1u);
    // Comparing the whole map also rules out an info popup with another title.
    EXPECT_EQ(shown, (std::map<std::string, int>{{"(consent)", 1}, {"No Connection", 1}}));
}

TEST(PopupSignInTest, TheConsentAnswerIsStoredAndApplied) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "yes" : "no");
        // A new harness for each answer, so that the second round does not start with the answer
        // of the first.
        GameHarness h(DrivenByTest());
        h.Device().GameServices = true;
        h.Games().SignInSucceeds = true;
        h.Boot();
        // Waits for the question to be open and its transition over, as the click below needs
        // both. The canvas is tested first because it does not exist at the start.
        ASSERT_TRUE(h.RunUntil([] {
            auto* p = Manager::GetInstance()->Popup;
            return p->Canvas() && p->Canvas()->Find("PopupConsent")->GetComponent<PopupConsent>()->IsPopupActive() &&
                   Idle();
        }));
        auto* consent = Popups().Canvas()->Find("PopupConsent")->GetComponent<PopupConsent>();
        EXPECT_NE(TextOf(consent->QuestionText).find("Tambrell would like"), std::string::npos);
        EXPECT_FALSE(h.Analytics().IsCollecting()) << "nothing is collected before the answer";
        ASSERT_TRUE(h.Click(consent->Owner().Path() + (answer ? "/Content/YesButton" : "/Content/NoButton")));
        ASSERT_TRUE(h.RunUntil([] { return !Manager::GetInstance()->Login->IsLoginSequence(); }));
        EXPECT_FALSE(consent->IsPopupActive());
        // The optional tells "no" from "not answered": a refusal must be stored as false and not
        // left empty.
        EXPECT_EQ(DataSelf::GetInstance()->Device()->IsConsentData, std::optional<bool>(answer));
        EXPECT_EQ(h.Analytics().CollectionEnabled(), answer);
        EXPECT_EQ(h.Analytics().IsCollecting(), answer);

        // Stored: the next start applies it without asking again.
        h.Restart();
        // The helper would answer a second question with yes. The count of 0 shows that none was
        // asked, and for the answer "no" the stored false below shows it again.
        EXPECT_EQ(SignInClosingInfos(h).count("(consent)"), 0u);
        EXPECT_EQ(DataSelf::GetInstance()->Device()->IsConsentData, std::optional<bool>(answer));
        EXPECT_EQ(h.Analytics().CollectionEnabled(), answer);
    }
}

TEST_F(PopupTest, RatingMarksThePlayerAndOpensTheGamesPageOrThanksThem) {
    // A desktop has no store app: the configured page, or a thank-you when
    // there is none or it cannot be opened. The player is marked either way.
    struct Case {
        std::string url;
        bool opens;
        bool thanks;
    };
    const std::string page = "https://tambrell.example/game";
    // The page opens, so no thanks; the page fails to open, so thanks; no page is configured, so
    // thanks again. In the last case opening would succeed, which shows that the empty address
    // alone decides it.
    const Case cases[] = {{page, true, false}, {page, false, true}, {"", true, true}};
    // The address is a static shared by the whole process, so it is kept here and put back after
    // the loop.
    std::string savedUrl = Const::STORE_PAGE_URL;
    PopupRate* rate = Popups().Rate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.opens ? " opens" : " cannot open"));
        Const::STORE_PAGE_URL = c.url;
        h.Device().OpenUrlSucceeds = c.opens;
        h.Device().OpenedUrls.clear();
        // Cleared for each case, otherwise the mark left by the case before would satisfy the
        // check.
        DataSelf::GetInstance()->User()->IsAlreadyRate = false;
        rate->Show();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        ASSERT_TRUE(h.Click(rate->Owner().Path() + "/Content/RateButton"));
        EXPECT_FALSE(rate->IsPopupActive());
        EXPECT_TRUE(DataSelf::GetInstance()->User()->IsAlreadyRate);
        // An attempt is recorded even when opening fails, so the second case expects the address
        // too. Without a configured page nothing may be tried.
        EXPECT_EQ(h.Device().OpenedUrls, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
        // Looked up on the canvas, because Popups().Info() would reset the very popup whose state
        // is checked here.
        auto* info = Popups().Canvas()->Find("PopupInfo")->GetComponent<PopupInfo>();
        EXPECT_EQ(info->IsPopupActive(), c.thanks);
        if (c.thanks) EXPECT_EQ(info->TitleText->Key, "PopupTitle/Rate/Thanks");
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    Const::STORE_PAGE_URL = savedUrl;

    ASSERT_TRUE(h.RunUntil(Idle, 2));
    rate->Show();
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    ASSERT_TRUE(h.Click(rate->Owner().Path() + "/Content/LaterButton"));
    // "Later" puts the counter at the constant, so that the next invitation is counted from there.
    EXPECT_EQ(DataStatic::GetInstance()->CheckRateCount, Const::CHECKING_RATE);

    h.Restart();
    SignInClosingInfos(h);
    EXPECT_TRUE(DataSelf::GetInstance()->User()->IsAlreadyRate) << "stored";
}

TEST_F(PopupTest, TheReversedQuestionSwapsItsButtonsUntilTheNextUse) {
    auto placeOf = [](const engine::Ref<engine::SceneObject>& o) {
        return o->GetComponent<engine::RectTransform>()->AnchoredPosition;
    };
    PopupSelection* question = Popups().Selection();
    // Both places are read before the swap, so the checks compare with the layout as built and not
    // with fixed coordinates.
    engine::Vec2 confirm = placeOf(question->ConfirmButton), reject = placeOf(question->RejectButton);
    EXPECT_GT(confirm.x, reject.x);
    question->SetReverse(true);
    EXPECT_EQ(placeOf(question->ConfirmButton), reject);
    EXPECT_EQ(placeOf(question->RejectButton), confirm);
    // Called only for its effect: handing out the popup resets it, and the reset must undo the
    // swap.
    Popups().Selection();
    EXPECT_EQ(placeOf(question->ConfirmButton), confirm);
    EXPECT_EQ(placeOf(question->RejectButton), reject);
}
