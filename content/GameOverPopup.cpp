// The game-over popup: the result (a shine behind "Stage Clear!", or "Out of
// Turns"), the score and dollars rolling up, the one video offer with its
// countdown, and the end buttons. No close control: Escape is Menu once the
// attempt is settled.
#include "content/Content.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "content/Focus.h"
#include "content/PopupKit.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "ui/FocusKeeper.h"
#include "ui/MenuSelector.h"
#include "meta/PopupGameOver.h"
#include "ui/SlidingNumber.h"
#include "ui/TranslatedText.h"

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::ui::UiBuilder;
using namespace popup_kit;

/// A caption over a rolling number; returns the number's counter.
SlidingNumber* Counter(UiBuilder panel, const std::string& name, const std::string& caption, float y,
                       engine::Color color) {
    Text(panel, name + "Caption", caption, {0.1f, y + 0.045f}, {0.9f, y + 0.09f}, 0.02f);
    auto number = panel.Text(name, "0");
    number.Anchors({0.1f, y - 0.035f}, {0.9f, y + 0.045f}).LineHeight(0.04f).Color(color);
    number.GetLabel()->font = DisplayFont();
    number.GetLabel()->wrap = false;
    number.GetLabel()->bestFit = true;
    auto& counter = number.Object().AddComponent<SlidingNumber>();
    counter.Text = engine::Ref(number.GetLabel());
    return &counter;
}

void BuildGameOver(engine::SceneObject& root) {
    auto& popup = root.AddComponent<PopupGameOver>();
    auto panel = Frame(root, popup, {940, 1240});
    engine::Ref<PopupGameOver> self(&popup);

    auto shine = panel.Panel("Shine").Fixed({0.5f, 0.87f}, {560, 200}).Color({1.0f, 0.72f, 0.01f, 0.35f}).Ellipse();
    shine.Raycast(false);
    popup.ShineObject = engine::Ref(&shine.Object());
    popup.WinObject = engine::Ref(&Text(panel, "Win", "GameOver/Win", {0.06f, 0.8f}, {0.94f, 0.94f}, 0.046f,
                                  palette::Felt)->Owner());
    popup.LoseObject = engine::Ref(&Text(panel, "Lose", "GameOver/Lose", {0.06f, 0.8f}, {0.94f, 0.94f}, 0.046f,
                                   palette::BallShade)->Owner());

    popup.ScoreText = engine::Ref(Counter(panel, "Score", "GameOver/Score", 0.68f, INK));
    popup.DollarText = engine::Ref(Counter(panel, "Dollar", "GameOver/Dollars", 0.53f, palette::Deep));

    // The offer: one button with two faces and the countdown beside it.
    auto offer = panel.Button("ReviveDoubleButton", "", [self] { if (self) self->SetFitur(); });
    offer.Fixed({0.5f, 0.33f}, {760, 150}).Color(palette::Gold).Rounded(0.5f);
    auto face = [&](const std::string& name, const std::string& key) {
        auto label = offer.Text(name, "");
        label.Anchors({0.06f, 0.14f}, {0.78f, 0.86f});
        Translated(label, key, 0.022f, palette::Night);
        return &label.Object();
    };
    popup.Revive = engine::Ref(face("Revive", "GameOver/Revive"));
    popup.DoubleCoin = engine::Ref(face("DoubleCoin", "GameOver/DoubleDollar"));
    auto ring = offer.Panel("CountDownRing").Fixed({0.89f, 0.5f}, {116, 116}).Color(palette::Cream).Ellipse();
    ring.Raycast(false);
    auto digit = ring.Text("CountDown", "3");
    digit.LineHeight(0.04f).Color(palette::BallShade);
    digit.GetLabel()->font = DisplayFont();
    digit.GetLabel()->bestFit = true;
    popup.CountDownFitur = engine::Ref(digit.GetLabel());
    popup.ReviveDoubleButton = engine::Ref(&offer.Object());
    offer.Object().SetActive(false);

    // The end buttons: Next after a win, Retry after a loss, Menu always.
    auto group = panel.Node("GameOverButton");
    group.Anchors({0, 0}, {1, 0.26f});
    auto next = MakeButton(group, "NextButton", "GameOver/Next", CONFIRM, {0.5f, 0.5f}, {200, 0},
                           [self] { if (self) self->NextStage(); });
    auto retry = MakeButton(group, "RetryButton", "GameOver/Retry", CONFIRM, {0.5f, 0.5f}, {200, 0},
                            [self] { if (self) self->Retry(); });
    auto menu = MakeButton(group, "MenuButton", "GameOver/Menu", palette::Deep, {0.5f, 0.5f}, {-200, 0},
                           [self] { if (self) self->BackToMainMenu(); });
    popup.NextButton = engine::Ref(&next.Object());
    popup.RetryButton = engine::Ref(&retry.Object());
    popup.GameOverButton = engine::Ref(&group.Object());
    group.Object().SetActive(false);

    // Keys: the offer while it shows, then Next or Retry (they stand in one
    // place by turns) beside Menu.
    auto& offerFocus = AddFocus(offer.Object(), offer.GetButton(), 0.5f, panel.GetImage());
    auto& nextFocus = AddFocus(next.Object(), next.GetButton(), 0.5f, panel.GetImage());
    auto& retryFocus = AddFocus(retry.Object(), retry.GetButton(), 0.5f, panel.GetImage());
    auto& menuFocus = AddFocus(menu.Object(), menu.GetButton(), 0.5f, panel.GetImage());
    LinkBoth(menuFocus, Enum::SelectDirection::Right, nextFocus);
    menuFocus.AddLink(Enum::SelectDirection::Right, &retryFocus);
    retryFocus.SetLink(Enum::SelectDirection::Left, &menuFocus);
    for (auto* s : {&nextFocus, &retryFocus, &menuFocus}) s->SetLink(Enum::SelectDirection::Up, &offerFocus);
    offerFocus.SetLink(Enum::SelectDirection::Down, &menuFocus);
    AddDefaultFocus(panel.Object(), offerFocus, {&offerFocus, &nextFocus, &retryFocus, &menuFocus});
    panel.Object().AddComponent<FocusKeeper>().Default = engine::Ref(&nextFocus);

    // Escape presses Menu, once the popup lets it (see PopupGameOver).
    popup.CloseButton = engine::Ref(menu.GetButton());
    popup.ButtonList = {engine::Ref(next.GetButton()), engine::Ref(retry.GetButton()), engine::Ref(menu.GetButton()),
                        engine::Ref(offer.GetButton())};
    FadeTextsWith(panel.Object());
}

} // namespace

void RegisterGameOverPopup(engine::Engine& engine) { engine.Assets().RegisterPrefab("PopupGameOver", BuildGameOver); }

} // namespace tambrell::content
