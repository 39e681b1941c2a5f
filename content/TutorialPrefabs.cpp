// The step tutorial's pieces, made by the engine when it first starts: its
// canvas (above the popups), the text box, the arrow, the mask and the
// dimming overlay.
#include "content/Content.h"
#include "content/Focus.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "content/PopupKit.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilder.h"
#include "tutorial/TutorialHooks.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialPieces.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

namespace tambrell::content {
namespace {

using engine::Vec2;
using engine::ui::UiBuilder;

/// Above the popups (10): the box is a popup of its own canvas.
constexpr int TUTORIAL_SORT_ORDER = 11;
// Both pills of the box share this size.
constexpr Vec2 BUTTON{300, 110};

void BuildCanvas(engine::SceneObject& root) {
    root.AddComponent<engine::Canvas>().SortOrder = TUTORIAL_SORT_ORDER;
}

// The box component goes on first, then each part is built and handed to it through an
// engine::Ref. Overlay and panel are separate objects, so they are switched off one by one at the
// end, while the root that carries TutorialBox is left active.
void BuildBox(engine::SceneObject& root) {
    auto& box = root.AddComponent<TutorialBox>();
    // A popup's backdrop without its animator: the box shows and hides at once.
    auto [overlay, panel] = popup_kit::MakeBackdrop(root, {0, 0, 0, 0.5f}, {900, 420}, 0.09f);
    auto b = engine::ui::Build(root);
    box.Overlay = engine::Ref(&overlay.Object());
    box.OverlayImage = engine::Ref(overlay.GetImage());
    box.Content = engine::Ref(&panel.Object());
    box.BoxRect = engine::Ref(&panel.Rect());
    // Each place has equal anchor corners, so it is a point given as fractions of its parent: the
    // middle, then 0.8 and 0.2 of the height. The order fixes the indices in Location; append new
    // places at the end to keep the existing ones.
    for (Vec2 at : {Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.8f}, Vec2{0.5f, 0.2f}}) {
        auto place = b.Node("Location").Anchors(at, at);
        box.Location.push_back(engine::Ref(&place.Rect()));
    }
    auto text = panel.Text("Text", "");
    text.Anchors({0.06f, 0.38f}, {0.94f, 0.94f}).LineHeight(0.028f).Color(palette::Night);
    text.GetLabel()->font = DisplayFont();
    text.GetLabel()->wrap = true;
    text.GetLabel()->bestFit = true;
    auto& translated = text.Object().AddComponent<TranslatedText>();
    box.Text = engine::Ref(&translated);
    // The click handler holds a Ref and tests it, so a click that comes once the box is gone does
    // nothing.
    engine::Ref<TutorialBox> self(&box);
    auto next = popup_kit::Pill(panel, "NextButton", palette::Felt, {0.3f, 0.18f}, BUTTON, {0, 0},
                                [self] { if (self) self->OnClickBox(); });
    // The caption is written straight through the result of Find, so Pill has to give its button a
    // child named "Text" that carries a Label.
    next.Object().Find("Text")->GetComponent<engine::Label>()->text = ">";
    // The game's trigger for a step the box may not leave: a developer
    // reports it with this button (or Escape).
    auto trigger = popup_kit::Pill(panel, "TriggerButton", palette::Ball, {0.7f, 0.18f}, BUTTON, {0, 0}, [] {
        // The step number is cast to the trigger as it is, so at step 3 the trigger with value 3
        // is reported. The trigger values have to stay in line with the step numbers. With no
        // tutorial the click does nothing.
        if (auto* t = Tutorial()) t->CheckTriggerStep(static_cast<Enum::TutorialTrigger>(t->CurrentStep()));
    });
    trigger.Object().Find("Text")->GetComponent<engine::Label>()->text = "Trigger";
    // The button stored as CloseButton is the trigger pill, not the next pill.
    box.CloseButton = engine::Ref(trigger.GetButton());
    box.ButtonList = {engine::Ref(next.GetButton()), engine::Ref(trigger.GetButton())};
    auto& a = AddFocus(next.Object(), next.GetButton());
    auto& c = AddFocus(trigger.Object(), trigger.GetButton());
    LinkRow({&a, &c});
    // The next button is the default focus of the panel, and the row links it with the trigger
    // button.
    AddDefaultFocus(panel.Object(), a, {&a, &c});
    overlay.Object().SetActive(false);
    panel.Object().SetActive(false);
}

void BuildArrow(engine::SceneObject& root) {
    auto& rect = root.AddComponent<engine::RectTransform>();
    auto& arrow = root.AddComponent<TutorialArrow>();
    arrow.Rect = engine::Ref(&rect);
    arrow.Offset = {0, 40};
    auto head = engine::ui::Build(root).Panel("Head").Fixed({0.5f, 0.5f}, {90, 90}).Color(palette::Gold).Ellipse();
    // The head must not catch clicks meant for the thing under it.
    head.GetImage()->RaycastTarget = false;
    auto tip = head.Text("Text", "^");
    tip.LineHeight(0.04f).Color(palette::Night);
    root.SetActive(false);
}

// The mask's image is fully transparent and takes no raycasts, so by itself it neither shows nor
// blocks input. Unlike the arrow and the overlay, its root is left active.
void BuildMask(engine::SceneObject& root) {
    auto& rect = root.AddComponent<engine::RectTransform>();
    auto& mask = root.AddComponent<TutorialMask>();
    mask.Rect = engine::Ref(&rect);
    auto& image = root.AddComponent<engine::Image>();
    image.color = {1, 1, 1, 0};
    image.RaycastTarget = false;
    mask.Image = engine::Ref(&image);
}

void BuildOverlay(engine::SceneObject& root) {
    root.AddComponent<engine::RectTransform>();
    auto& overlay = root.AddComponent<TutorialOverlay>();
    auto& image = root.AddComponent<engine::Image>();
    image.color = palette::Night.WithAlpha(TutorialOverlay::DIM_ALPHA);
    overlay.Image = engine::Ref(&image);
    auto& button = root.AddComponent<engine::Button>();
    engine::Ref<TutorialOverlay> self(&overlay);
    // The button sits on the overlay's root, so a click on the dimmed area reaches OnClickOverlay,
    // with the same Ref test as in the box.
    button.OnClick.AddListener([self] { if (self) self->OnClickOverlay(); });
    // The size of Panes decides how many panes are made, and slot i holds the one named "Pane"
    // plus i.
    for (std::size_t i = 0; i < overlay.Panes.size(); ++i) {
        auto pane = engine::ui::Build(root).Panel("Pane" + std::to_string(i)).Color(palette::Night);
        // Panes lie over the root's image, so they take no raycasts and leave clicks to the
        // overlay's button.
        pane.GetImage()->RaycastTarget = false;
        pane.Object().SetActive(false);
        overlay.Panes[i] = engine::Ref(pane.GetImage());
    }
    root.SetActive(false);
}

} // namespace

// Hands each builder over under a name. The strings are the keys by which the prefabs are found,
// so renaming one means changing the code that asks for it too.
void RegisterTutorialPrefabs(engine::Engine& engine) {
    auto& assets = engine.Assets();
    assets.RegisterPrefab("TutorialCanvas", BuildCanvas);
    assets.RegisterPrefab("TutorialBox", BuildBox);
    assets.RegisterPrefab("TutorialArrow", BuildArrow);
    assets.RegisterPrefab("TutorialMask", BuildMask);
    assets.RegisterPrefab("TutorialOverlay", BuildOverlay);
}

} // namespace tambrell::content
