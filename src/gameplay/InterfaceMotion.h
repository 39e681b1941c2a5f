#pragma once
// Motion and layout behaviours of interface elements: a slide by a distance,
// an alpha that eases toward a value, text typed letter by letter, a label
// box that follows its text's height and a row of cells scaled to the
// window's shape. Frame time is game time: they stand still under pause and
// speed up under fast-forward.

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Label;
class RectTransform;
} // namespace engine

namespace tambrell {

/// Slides a rectangle from where it was at creation by `Distance` reference
/// units over `Duration` seconds, linearly.
class TransitionAnimation : public engine::Component {
public:
    enum class Direction { Up = 0, Down = 1, Right = 2, Left = 3 };
    Direction Type = Direction::Up;
    float Distance = 0;
    float Duration = 0;
    engine::Ref<engine::RectTransform> Rect;

    /// A slide already under way keeps running beside the new one.
    void Play();
    void ResetAnimation();
    engine::Vec2 Origin() const { return _origin; }

protected:
    void OnCreate() override;

private:
    engine::Routine Slide(engine::Vec2 target);
    engine::Vec2 _origin{0, 0};
};

/// Eases the alpha of an image or label on `Graphic` from `From` toward `To`:
/// each frame it closes `Speed` x frame time of the remaining gap, and ends on
/// `To` once within 0.01 of it.
class TweenColorAlpha : public engine::Component {
public:
    /// The object whose Image (else Label) fades.
    engine::Ref<engine::SceneObject> Graphic;
    float From = 0;
    float To = 1;
    float Speed = 1;

    void Play();
    bool IsPlaying() const { return _playing; }

protected:
    void OnUpdate() override;

private:
    bool _playing = false;
    float _alpha = 0;
};

/// Types a text into a label letter by letter. The letters still to come are
/// already there, transparent, so the lines never move while it types.
class TypingText : public engine::Component {
public:
    static constexpr const char* HIDDEN_TAG = "<color=#00000000>";
    float SecondPerLetter = 0.05f;
    engine::Ref<engine::Label> Text;

    void Progress(const std::string& completeText, std::function<void()> onComplete);
    /// Only while typing: shows the whole text, stops, and calls back once.
    void Finish();
    bool IsTyping() const { return static_cast<bool>(_routine); }

    /// `text` with its first `units` UTF-16 code units shown and the rest
    /// transparent. A count that falls inside a character cuts before it.
    static std::string Partial(const std::string& text, std::size_t units);
    static std::size_t Utf16Length(const std::string& text);

private:
    engine::Routine Type();
    void Complete();
    std::string _completeText;
    std::function<void()> _onComplete;
    engine::RoutineHandle _routine;
};

/// Keeps a rectangle as high as its label's text, wrapped to its width.
class DynamicTextSize : public engine::Component {
public:
    engine::Ref<engine::Label> Text;
    engine::Ref<engine::RectTransform> Rect;

    void SyncSize();
    /// Callers that need the new height call SyncSize.
    void SetText(const std::string& text);

protected:
    void OnEnable() override { SyncSize(); }
};

/// Lays out a row of cells whose size, margins and gaps follow the window's
/// shape: on a 9:16 portrait window exactly as authored; wider windows grow
/// the cells and margins and shrink the gaps. Laid out at its first frame,
/// when asked, and again whenever the window changes size.
class Container : public engine::Component {
public:
    /// No factor goes below this, however wide the window.
    static constexpr float MIN_FACTOR = 0.1f;

    std::vector<engine::Ref<engine::RectTransform>> Children;
    engine::Vec2 Padding{0, 0};
    engine::Vec2 Margin{0, 0};

    struct Factors {
        /// Cells and margins.
        float Grow;
        /// Gaps between cells.
        float Shrink;
    };
    /// For a window `aspect` (width / height) wide.
    static Factors FactorsFor(float aspect);

    void SynchronizeSize();

protected:
    void OnStart() override { SynchronizeSize(); }
    void OnUpdate() override;

private:
    /// The first child's size as authored, taken at the first layout, so
    /// laying out again never compounds the scaling.
    engine::Vec2 _baseCell{0, 0};
    bool _hasBase = false;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace tambrell
