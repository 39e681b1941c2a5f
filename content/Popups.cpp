// The popup canvas and the eight shared popups. Every popup is a full-screen
// dimming overlay (it takes the pointer, so nothing beneath is pressed) and a
// rounded panel that opens with a short scale-and-fade, on real time so that
// it also opens while the game is paused (the frame of PopupKit).
#include "content/Content.h"
#include "content/Focus.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "content/PopupKit.h"
#include "meta/BonusPrizeSettings.h"
#include "popups/PopupConflict.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupRate.h"
#include "popups/PopupSelection.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::ui::UiBuilder;
using namespace popup_kit;

/// A popup button's selector; its ring fades with the panel.
MenuSelector& Focus(UiBuilder& panel, UiBuilder& button) {
    return AddFocus(button.Object(), button.GetButton(), 0.5f, panel.GetImage());
}

/// The focus of a popup with one button.
void SingleFocus(UiBuilder& panel, UiBuilder& button) {
    auto& only = Focus(panel, button);
    AddDefaultFocus(panel.Object(), only, {&only});
}

/// Two buttons side by side; the focus starts on `first`.
void PairFocus(UiBuilder& panel, UiBuilder& left, UiBuilder& right, bool startRight) {
    auto& l = Focus(panel, left);
    auto& r = Focus(panel, right);
    LinkRow({&l, &r});
    AddDefaultFocus(panel.Object(), startRight ? r : l, {&l, &r});
}

// Above every scene's interface: the popups live in the persistent scene,
// which draws first.
constexpr int POPUP_SORT_ORDER = 10;

void BuildCanvas(engine::SceneObject& root) { root.AddComponent<engine::Canvas>().SortOrder = POPUP_SORT_ORDER; }

void BuildInfo(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupInfo>();
    // Tall enough for a two-line title above a five-line message (the longest
    // translations) with a gap between them.
    auto panel = Frame(root, popup, {900, 720});
    engine::Ref<PopupInfo> self(&popup);
    popup.TitleText = engine::Ref(Text(panel, "Title", "", {0.06f, 0.77f}, {0.94f, 0.95f}, 0.034f));
    popup.InfoText = engine::Ref(Text(panel, "Message", "", {0.08f, 0.29f}, {0.92f, 0.74f}, 0.024f));
    TranslatedText* label = nullptr;
    auto close = MakeButton(panel, "CloseButton", "Popup/Ok", CONFIRM, {0.5f, 0.15f}, {0, 0},
                            [self] { if (self) self->Close(); }, &label);
    // The second label is the soft shadow under the first.
    auto shadow = close.Text("Shadow", "");
    shadow.Anchors(BUTTON_LABEL_MIN, BUTTON_LABEL_MAX).Position({3, -4});
    popup.CloseButtonText2 = engine::Ref(Translated(shadow, "Popup/Ok", 0.026f, SHADOW));
    shadow.GetLabel()->wrap = false;
    shadow.Object().SetSiblingIndex(0);
    popup.CloseButtonText = engine::Ref(label);
    popup.CloseButton = engine::Ref(close.GetButton());
    popup.ButtonList = {popup.CloseButton};
    SingleFocus(panel, close);
    FadeTextsWith(panel.Object());
}

void BuildPause(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupPauseGame>();
    auto panel = Frame(root, popup, {820, 760});
    engine::Ref<PopupPauseGame> self(&popup);
    Text(panel, "Title", "Pause/Title", {0.06f, 0.72f}, {0.94f, 0.94f}, 0.04f);
    // The game screen's listeners decide what resume and leave do.
    auto resume = MakeButton(panel, "ResumeButton", "Pause/Resume", CONFIRM, {0.5f, 0.46f}, {0, 0},
                             [self] { if (self) self->Close(); });
    // Leaving asks first; the question opens over this menu, so "no" comes
    // back to it, and the game screen closes it when the player leaves.
    auto leave = MakeButton(panel, "LeaveButton", "Pause/Leave", REJECT, {0.5f, 0.2f}, {0, 0}, [] {});
    resume.Rect().SizeDelta = {520, 124};
    leave.Rect().SizeDelta = {520, 124};
    popup.ConfirmButton = engine::Ref(resume.GetButton());
    popup.RejectButton = engine::Ref(leave.GetButton());
    popup.CloseButton = popup.ConfirmButton;
    popup.ButtonList = {popup.ConfirmButton, popup.RejectButton};
    auto& resumeFocus = Focus(panel, resume);
    auto& leaveFocus = Focus(panel, leave);
    LinkColumn({&resumeFocus, &leaveFocus});
    AddDefaultFocus(panel.Object(), resumeFocus, {&resumeFocus, &leaveFocus});
    FadeTextsWith(panel.Object());
}

void BuildSelection(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupSelection>();
    auto panel = Frame(root, popup, {900, 600});
    engine::Ref<PopupSelection> self(&popup);
    popup.QuestionText = engine::Ref(Text(panel, "Question", "", {0.08f, 0.36f}, {0.92f, 0.92f},
                                    PopupSelection::DEFAULT_QUESTION_SIZE / 1920.0f));
    popup.Positions = {Vec2{-200, 0}, Vec2{200, 0}};
    auto close = [self] { if (self) self->Close(); };
    TranslatedText* confirmText = nullptr;
    TranslatedText* rejectText = nullptr;
    auto confirm = MakeButton(panel, "ConfirmButton", "Popup/Yes", CONFIRM, {0.5f, 0.17f}, popup.Positions[1], close,
                              &confirmText);
    auto reject = MakeButton(panel, "RejectButton", "Popup/No", REJECT, {0.5f, 0.17f}, popup.Positions[0], close,
                             &rejectText);
    popup.ConfirmText = engine::Ref(confirmText);
    popup.RejectText = engine::Ref(rejectText);
    popup.ConfirmButton = engine::Ref(&confirm.Object());
    popup.RejectButton = engine::Ref(&reject.Object());
    popup.AnimatedButtonConfirm = engine::Ref(confirm.GetButton());
    popup.AnimatedButtonReject = engine::Ref(reject.GetButton());
    popup.CloseButton = popup.AnimatedButtonReject;
    popup.ButtonList = {popup.AnimatedButtonConfirm, popup.AnimatedButtonReject};
    // The links and the first focus follow the layout (SetReverse).
    popup.Selectors = {engine::Ref(&Focus(panel, reject)), engine::Ref(&Focus(panel, confirm))};
    popup.DefaultSelector =
        engine::Ref(&AddDefaultFocus(panel.Object(), *popup.Selectors[1], {popup.Selectors[0].Get()}));
    popup.SetReverse(false);
    FadeTextsWith(panel.Object());
}

void BuildNotification(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupNotification>();
    auto panel = Frame(root, popup, {820, 760});
    engine::Ref<PopupNotification> self(&popup);
    popup.TitleText = engine::Ref(Text(panel, "Title", "Popup/YouGet", {0.06f, 0.78f}, {0.94f, 0.95f}, 0.038f));
    auto icon = panel.Panel("Icon").Fixed({0.5f, 0.58f}, {190, 190}).Color(palette::Gold).Ellipse();
    icon.Panel("Shine").Fixed({0.36f, 0.64f}, {54, 54}).Color({1, 1, 1, 0.45f}).Ellipse();
    popup.Icon = engine::Ref(icon.GetImage());
    popup.RewardText = engine::Ref(Text(panel, "Reward", "", {0.08f, 0.28f}, {0.92f, 0.42f}, 0.034f, palette::Deep));
    TranslatedText* label = nullptr;
    auto close = MakeButton(panel, "CloseButton", "Popup/Ok", CONFIRM, {0.5f, 0.13f}, {0, 0},
                            [self] { if (self) self->Close(); }, &label);
    popup.CloseButtonText = engine::Ref(label);
    popup.CloseButton = engine::Ref(close.GetButton());
    popup.ButtonList = {popup.CloseButton};
    SingleFocus(panel, close);
    FadeTextsWith(panel.Object());
}

void BuildConflict(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupConflict>();
    auto panel = Frame(root, popup, {940, 900});
    engine::Ref<PopupConflict> self(&popup);
    Text(panel, "Title", "Conflict/Title", {0.06f, 0.84f}, {0.94f, 0.96f}, 0.034f);
    Text(panel, "Question", "Conflict/Question", {0.08f, 0.56f}, {0.92f, 0.84f}, 0.022f);
    auto close = [self] { if (self) self->Close(); };
    auto local = MakeButton(panel, "ButtonLocal", "Conflict/Local", CONFIRM, {0.27f, 0.14f}, {0, 0}, close);
    auto server = MakeButton(panel, "ButtonServer", "Conflict/Server", palette::Deep, {0.73f, 0.14f}, {0, 0}, close);
    popup.CoinTextLocal =
        engine::Ref(Text(panel, "CoinLocal", "", {0.06f, 0.26f}, {0.48f, 0.5f}, 0.034f, palette::Deep));
    popup.CoinTextServer =
        engine::Ref(Text(panel, "CoinServer", "", {0.52f, 0.26f}, {0.94f, 0.5f}, 0.034f, palette::Deep));
    popup.ButtonLocal = engine::Ref(local.GetButton());
    popup.ButtonServer = engine::Ref(server.GetButton());
    // No close control: the player has to choose one record.
    popup.ButtonList = {popup.ButtonLocal, popup.ButtonServer};
    PairFocus(panel, local, server, false);
    FadeTextsWith(panel.Object());
}

void BuildBonus(engine::SceneObject& root) { BuildBonusPrize(root); }

void BuildRate(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupRate>();
    auto panel = Frame(root, popup, {900, 640});
    engine::Ref<PopupRate> self(&popup);
    Text(panel, "Title", "Rate/Title", {0.06f, 0.74f}, {0.94f, 0.94f}, 0.036f);
    Text(panel, "Message", "Rate/Question", {0.08f, 0.36f}, {0.92f, 0.74f}, 0.025f);
    auto later = MakeButton(panel, "LaterButton", "Rate/Later", palette::Deep, {0.5f, 0.17f}, {-200, 0}, [self] {
        if (!self) return;
        self->ResetRate();
        self->Close();
    });
    auto now = MakeButton(panel, "RateButton", "Rate/Now", CONFIRM, {0.5f, 0.17f}, {200, 0}, [self] {
        if (!self) return;
        self->ShowLinkGooglePlay();
        self->Close();
    });
    popup.CloseButton = engine::Ref(later.GetButton());
    popup.ButtonList = {popup.CloseButton, engine::Ref(now.GetButton())};
    PairFocus(panel, later, now, true);
    FadeTextsWith(panel.Object());
}

void BuildConsent(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupConsent>();
    auto panel = Frame(root, popup, {900, 640});
    engine::Ref<PopupConsent> self(&popup);
    popup.QuestionText = engine::Ref(Text(panel, "Question", "", {0.08f, 0.36f}, {0.92f, 0.92f}, 0.026f));
    auto answer = [self](bool isConsent) {
        return [self, isConsent] {
            if (!self) return;
            self->SetConsent(isConsent);
            self->Close();
        };
    };
    auto no = MakeButton(panel, "NoButton", "Popup/No", REJECT, {0.5f, 0.17f}, {-200, 0}, answer(false));
    auto yes = MakeButton(panel, "YesButton", "Popup/Yes", CONFIRM, {0.5f, 0.17f}, {200, 0}, answer(true));
    // No close control: Escape must not dismiss the question without an answer.
    popup.ButtonList = {engine::Ref(no.GetButton()), engine::Ref(yes.GetButton())};
    // The focus starts on "No": a player who presses confirm without reading
    // shares nothing.
    PairFocus(panel, no, yes, false);
    FadeTextsWith(panel.Object());
}

} // namespace

void RegisterPopups(engine::Engine& engine) {
    auto& assets = engine.Assets();
    assets.RegisterPrefab("PopupCanvas", BuildCanvas);
    assets.RegisterPrefab("PopupInfo", BuildInfo);
    assets.RegisterPrefab("PopupPauseGame", BuildPause);
    assets.RegisterPrefab("PopupSelection", BuildSelection);
    assets.RegisterPrefab("PopupNotification", BuildNotification);
    assets.RegisterPrefab("PopupConflict", BuildConflict);
    assets.RegisterPrefab("BonusPrizeSettings", BuildBonus);
    assets.RegisterPrefab("PopupRate", BuildRate);
    assets.RegisterPrefab("PopupConsent", BuildConsent);
    RegisterGameOverPopup(engine);
    RegisterSimulatedAdvertisement(engine);
}

} // namespace tambrell::content
