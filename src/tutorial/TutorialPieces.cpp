/*
 * Shows and hides the pieces of a tutorial step and passes taps on the box and overlay back to the
 * engine. The box takes its place from a marker and its text from the current step number, and the
 * arrow copies the layout of its target. The mask works out a window rectangle and gives it to the
 * overlay, which keeps it and dims everything around it with four panes. Mask and overlay
 * therefore work as a pair: the overlay holds the window state, and the mask reads it back to tell
 * whether it is shown.
 */
#include "tutorial/TutorialPieces.h"

#include "core/AudioManager.h"
#include "core/Manager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tutorial/TutorialHooks.h"
#include "tutorial/TutorialManager.h"
#include "ui/TranslatedText.h"

#include <algorithm>

namespace tambrell {

// --- the box -------------------------------------------------------------------------------

void TutorialBox::Show(Position position) {
    // Without a marker for this position the box stays where it last stood.
    auto index = static_cast<std::size_t>(position);
    auto* box = BoxRect.Get();
    if (box && index < Location.size() && Location[index]) {
        const auto& at = *Location[index];
        box->AnchorMin = at.AnchorMin;
        box->AnchorMax = at.AnchorMax;
        box->AnchoredPosition = at.AnchoredPosition;
    }
    if (auto* tutorial = Tutorial(); tutorial && Text) Text->SetKey("Tutorial/" + std::to_string(tutorial->CurrentStep()));
    // ShowWithoutOverlay leaves the animator off and the image at alpha 0, so both are put back
    // here for a normal showing.
    if (auto* anim = Owner().GetComponent<engine::Animator>()) anim->SetEnabled(true);
    if (auto* image = OverlayImage.Get()) image->SetAlpha(0.5f);
    ActivatePopup();
    if (!Owner().GetComponent<engine::Animator>()) {
        // A box without open and close transitions shows at once.
        if (Overlay) Overlay->SetActive(true);
        if (Content) Content->SetActive(true);
    }
}

void TutorialBox::ShowWithoutOverlay(Position position) {
    Show(position);
    // Shown at once, with nothing dimmed behind it: the step's own overlay
    // (or none) decides what is dimmed.
    if (auto* anim = Owner().GetComponent<engine::Animator>()) anim->SetEnabled(false);
    if (Overlay) Overlay->SetActive(true);
    if (Content) Content->SetActive(true);
    Sync();
    // Must come after Show, which sets this alpha to 0.5.
    if (auto* image = OverlayImage.Get()) image->SetAlpha(0);
}

void TutorialBox::Hide() {
    // A running animator is left to play the close. Otherwise the two objects are switched off by
    // hand and the animator is enabled again for the next showing.
    auto* anim = Owner().GetComponent<engine::Animator>();
    if (!anim || !anim->Enabled()) {
        // Shown without its animation: nothing would play the close.
        if (anim) anim->SetEnabled(true);
        if (Overlay) Overlay->SetActive(false);
        if (Content) Content->SetActive(false);
    }
    DeactivatePopup();
}

void TutorialBox::OnClickBox() {
    auto* tutorial = Tutorial();
    // The sound plays only when the step really advanced; a tap on an excluded step stays silent.
    if (!tutorial || !tutorial->CheckNextStep(tutorial->CurrentStep())) return;
    if (auto* manager = Manager::GetInstance(); manager && manager->Audio)
        manager->Audio->PlayOneShot(Enum::Sound::ClickButton);
}

// --- the arrow -----------------------------------------------------------------------------

void TutorialArrow::Show(const engine::RectTransform& target, Direction direction) {
    auto* rect = Rect.Get();
    if (!rect) return;
    rect->AnchorMin = target.AnchorMin;
    rect->AnchorMax = target.AnchorMax;
    rect->SizeDelta = target.SizeDelta;
    float width = target.SizeDelta.x, height = target.SizeDelta.y;
    // Moves the arrow from an edge pivot to the target's middle: with pivot x 0, position 50 and
    // width 200 it lands at 150 plus Offset.x. Any pivot other than exactly 0 or 1 gets no
    // sideways shift.
    float h = target.Pivot.x == 0 ? 1.0f : (target.Pivot.x == 1 ? -1.0f : 0.0f);
    float s = direction == Direction::Top ? -1.0f : 1.0f;
    rect->AnchoredPosition = {target.AnchoredPosition.x + Offset.x + h * width / 2,
                              target.AnchoredPosition.y + s * (Offset.y + height * target.Pivot.y)};
    Owner().SetActive(true);
}

void TutorialArrow::Hide() { Owner().SetActive(false); }

engine::SceneObject* TutorialArrow::Canvas() const { return Owner().Parent(); }

// --- the overlay ---------------------------------------------------------------------------

void TutorialOverlay::Show(bool isTransparent) {
    Owner().SetAsLastSibling();
    // Stored rather than applied, because Layout decides whether the full image or the panes carry
    // the dimming.
    _alpha = isTransparent ? 0.0f : DIM_ALPHA;
    Owner().SetActive(true);
    Layout();
}

void TutorialOverlay::Hide() { Owner().SetActive(false); }

void TutorialOverlay::OnClickOverlay() {
    if (auto* tutorial = Tutorial()) tutorial->CheckNextStep(tutorial->CurrentStep());
}

void TutorialOverlay::SetWindow(const engine::Rect* window) {
    // The rectangle is copied, so callers may pass a local. Null leaves the old values in _window,
    // so Window() means something only while HasWindow() is true.
    _hasWindow = window != nullptr;
    if (window) _window = *window;
    Layout();
}

void TutorialOverlay::Layout() {
    auto* image = Image.Get();
    // The full image goes clear while a window is cut; otherwise it would dim the window as well.
    if (image) image->SetAlpha(_hasWindow ? 0 : _alpha);
    auto* rect = Owner().GetComponent<engine::RectTransform>();
    engine::Rect area = rect ? rect->ScreenRect() : engine::Rect{};
    // The window as fractions of the overlay, so the panes keep to it
    // whatever the canvas's scale.
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // For an overlay of 1000 by 500 at the origin, a window at (200, 100) sized 300 by 50 gives x
    // 0.2 to 0.5 and y 0.2 to 0.3. Clamping trims a window that sticks out and keeps each end at
    // or past its start. An overlay without area skips the division; with all four values at 0 the
    // right pane alone covers it.
    if (_hasWindow && area.width > 0 && area.height > 0) {
        x0 = std::clamp((_window.x - area.x) / area.width, 0.0f, 1.0f);
        x1 = std::clamp((_window.x + _window.width - area.x) / area.width, x0, 1.0f);
        y0 = std::clamp((_window.y - area.y) / area.height, 0.0f, 1.0f);
        y1 = std::clamp((_window.y + _window.height - area.y) / area.height, y0, 1.0f);
    }
    // Left and right run the full height while below and above span only x0 to x1, so no two panes
    // overlap and dim the same spot twice.
    const engine::Vec2 mins[4] = {{0, 0}, {x1, 0}, {x0, 0}, {x0, y1}};
    const engine::Vec2 maxs[4] = {{x0, 1}, {1, 1}, {x1, y0}, {x1, 1}};
    for (std::size_t i = 0; i < Panes.size(); ++i) {
        auto* pane = Panes[i].Get();
        if (!pane) continue;
        pane->Owner().SetActive(_hasWindow);
        pane->SetAlpha(_alpha);
        if (auto* r = pane->Owner().GetComponent<engine::RectTransform>()) {
            r->AnchorMin = mins[i];
            r->AnchorMax = maxs[i];
            r->SizeDelta = {0, 0};
            r->AnchoredPosition = {0, 0};
        }
    }
}

// --- the mask ------------------------------------------------------------------------------

void TutorialMask::OnStart() { Hide(); }

void TutorialMask::Show(const engine::RectTransform& rect) {
    auto* own = Rect.Get();
    if (!own) return;
    own->Pivot = rect.Pivot;
    own->AnchorMin = rect.AnchorMin;
    own->AnchorMax = rect.AnchorMax;
    own->AnchoredPosition = rect.AnchoredPosition;
    own->SizeDelta = rect.SizeDelta;
    if (auto* overlay = Overlay.Get()) {
        // Measured after the copy, because the window is taken from the mask's own rectangle here.
        engine::Rect window = own->ScreenRect();
        overlay->SetWindow(&window);
    }
}

void TutorialMask::Show(TutorialHighlight& highlight) {
    auto* own = Rect.Get();
    auto* target = highlight.Rect.Get();
    if (!own || !target) return;
    // The window stands where the control shows on screen, whichever parent
    // it was laid out in.
    engine::Rect window = target->ScreenRect();
    // A highlight without an image leaves the previous sprite in place.
    if (auto* image = Image.Get(); image && highlight.Image) image->Sprite = highlight.Image->Sprite;
    own->Pivot = target->Pivot;
    own->AnchorMin = own->AnchorMax = {0, 0};
    own->SizeDelta = {window.width, window.height};
    Owner().SetAsFirstSibling();
    // The overlay gets the control's measured rectangle, not the mask's, so the cut does not
    // depend on where the mask itself stands.
    if (auto* overlay = Overlay.Get()) overlay->SetWindow(&window);
}

void TutorialMask::Hide() {
    if (auto* own = Rect.Get()) {
        // The anchors have to meet in one point for a zero SizeDelta to leave no area; with
        // anchors apart it would fill the space between them.
        own->AnchorMin = own->AnchorMax = {0, 0};
        own->SizeDelta = {0, 0};
    }
    if (auto* overlay = Overlay.Get()) overlay->SetWindow(nullptr);
}

// Reads the overlay's state, so a mask without an overlay never counts as shown.
bool TutorialMask::IsShown() const {
    auto* overlay = Overlay.Get();
    return overlay && overlay->HasWindow();
}

} // namespace tambrell
