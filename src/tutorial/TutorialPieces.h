#pragma once
// The four pieces the tutorial engine makes under its canvas: the text box
// (a popup), the pointing arrow, the mask (the window cut into the overlay
// over a highlighted control) and the dimming overlay.

#include "engine/math/Math.h"
#include "popups/PopupBase.h"

#include <array>
#include <vector>

namespace engine {
class Image;
class Label;
class RectTransform;
} // namespace engine

namespace tambrell {

class TutorialHighlight;
class TranslatedText;

/// The text of a step: "Tutorial/" followed by the step number.
class TutorialBox : public PopupBase {
public:
    enum class Position { Center = 0, Top = 1, Bottom = 2 };

    engine::Ref<engine::RectTransform> BoxRect;
    engine::Ref<TranslatedText> Text;
    /// Indexed by Position.
    std::vector<engine::Ref<engine::RectTransform>> Location;
    /// The box's own dimming image (made transparent by ShowWithoutOverlay).
    engine::Ref<engine::Image> OverlayImage;

    void Show(Position position);
    /// Show, with its animation stopped and its overlay fully transparent.
    void ShowWithoutOverlay(Position position);
    void Hide();
    /// Bound to the box: advances the engine (with a click) unless the step
    /// is excluded.
    void OnClickBox();
};

class TutorialArrow : public engine::Component {
public:
    enum class Direction { Bottom = 0, Top = 1 };

    engine::Ref<engine::RectTransform> Rect;
    engine::Vec2 Offset{0, 0};

    void Show(const engine::RectTransform& target) { Show(target, Direction::Bottom); }
    /// Takes the target's anchors and size and stands beside it: below it
    /// for Bottom, above for Top, shifted by Offset and by half the target's
    /// width when its pivot sits on an edge.
    void Show(const engine::RectTransform& target, Direction direction);
    void Hide();
    /// The canvas it points on.
    engine::SceneObject* Canvas() const;
};

class TutorialOverlay : public engine::Component {
public:
    engine::Ref<engine::Image> Image;
    /// Four panes that dim around the mask's window while one is cut
    /// (left, right, below, above); the full image dims while none is.
    std::array<engine::Ref<engine::Image>, 4> Panes;

    static constexpr float DIM_ALPHA = 0.94f;

    /// As the last child of its parent, clear or dimming (colour kept).
    void Show(bool isTransparent);
    void Hide();
    /// Bound to the overlay: advances the engine unless the step is excluded.
    void OnClickOverlay();
    /// The window, in screen pixels (lower-left origin), or none.
    void SetWindow(const engine::Rect* window);
    bool HasWindow() const { return _hasWindow; }
    engine::Rect Window() const { return _window; }

private:
    void Layout();

    bool _hasWindow = false;
    engine::Rect _window{};
    float _alpha = DIM_ALPHA;
};

class TutorialMask : public engine::Component {
public:
    engine::Ref<TutorialOverlay> Overlay;
    engine::Ref<engine::Image> Image;
    engine::Ref<engine::RectTransform> Rect;

    /// Copies the rectangle's pivot, anchors, position and size.
    void Show(const engine::RectTransform& rect);
    /// Cuts the overlay's window where the highlighted control shows, in its
    /// picture's shape.
    void Show(TutorialHighlight& highlight);
    /// Shrinks to nothing: no window.
    void Hide();
    bool IsShown() const;

protected:
    void OnStart() override;
};

} // namespace tambrell
