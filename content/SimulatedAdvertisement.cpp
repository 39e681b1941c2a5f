// The desktop's stand-in advertisement: a full-window card that says plainly
// it is simulated and not a real advertisement, with its progress bar, the
// seconds left, Skip and Close. It takes every pointer while it is up.
#include "content/Content.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "content/Focus.h"
#include "content/PopupKit.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "ui/FocusKeeper.h"
#include "ui/MenuSelector.h"
#include "meta/SimulatedAdPanel.h"
#include "ui/TranslatedText.h"

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::ui::UiBuilder;
using namespace popup_kit;

constexpr engine::Color BACKDROP = engine::Color::Hex(0x101828);
constexpr engine::Color STRIPE = engine::Color::Hex(0xFFD166);

void BuildSimulatedAdvertisement(engine::SceneObject& root) {
    root.AddComponent<engine::RectTransform>();
    auto& panel = root.AddComponent<SimulatedAdPanel>();
    engine::Ref<SimulatedAdPanel> self(&panel);
    auto b = engine::ui::Build(root);
    auto card = b.Panel("Panel").Color(BACKDROP).Raycast(true);
    panel.Panel = engine::Ref(&card.Object());

    // The label is the first thing read: a warning stripe across the top.
    auto stripe = card.Panel("Stripe").Anchors({0, 0.8f}, {1, 0.92f}).Color(STRIPE);
    Text(stripe, "Label", "Ads/Simulated", {0.04f, 0.1f}, {0.96f, 0.9f}, 0.036f, palette::Night);
    Text(card, "NotReal", "Ads/NotReal", {0.08f, 0.56f}, {0.92f, 0.76f}, 0.026f, palette::Cream);

    auto track = card.Panel("ProgressTrack").Fixed({0.5f, 0.42f}, {760, 40}).Color({1, 1, 1, 0.15f}).Rounded(0.5f);
    auto fill = track.Panel("Progress").Color(STRIPE).Rounded(0.5f);
    fill.GetImage()->Fill = engine::Image::FillMethod::Horizontal;
    fill.GetImage()->FillAmount = 0;
    panel.Progress = engine::Ref(fill.GetImage());
    auto seconds = card.Text("Seconds", "");
    seconds.Anchors({0.3f, 0.3f}, {0.7f, 0.38f}).LineHeight(0.03f).Color(palette::Cream);
    seconds.GetLabel()->font = DisplayFont();
    seconds.GetLabel()->bestFit = true;
    panel.Seconds = engine::Ref(seconds.GetLabel());

    auto skip = MakeButton(card, "SkipButton", "Ads/Skip", palette::Deep, {0.5f, 0.14f}, {0, 0},
                           [self] { if (self) self->Skip(); });
    auto close = MakeButton(card, "CloseButton", "Ads/Close", CONFIRM, {0.5f, 0.14f}, {0, 0},
                            [self] { if (self) self->Close(); });
    panel.SkipButton = engine::Ref(skip.GetButton());
    panel.CloseButton = engine::Ref(close.GetButton());
    // Skip, then Close, stand in one place by turns; the focus follows.
    // The card is above every popup: its controls take keys whenever it shows.
    auto& skipFocus = AddFocus(skip.Object(), skip.GetButton());
    auto& closeFocus = AddFocus(close.Object(), close.GetButton());
    for (auto* s : {&skipFocus, &closeFocus}) {
        s->IsForPopup = true;
        s->IsLastPopup = true;
    }
    // Never shown together; the link only says they belong to one panel.
    LinkBoth(skipFocus, Enum::SelectDirection::Right, closeFocus);
    AddDefaultFocus(card.Object(), skipFocus, {&skipFocus, &closeFocus});
    card.Object().AddComponent<FocusKeeper>().Default = engine::Ref(&skipFocus);
    card.Object().SetActive(false);
}

} // namespace

void RegisterSimulatedAdvertisement(engine::Engine& engine) {
    engine.Assets().RegisterPrefab("SimulatedAdvertisement", BuildSimulatedAdvertisement);
}

} // namespace tambrell::content
