#pragma once
// Input state for one frame: keys, touches (the mouse is touch 0 on a
// desktop), mouse buttons, the pad's confirm button and its axes. Fed from
// platform events by the window, or through the injection API by tests and
// the demo mode; both go through the same path.

#include "engine/math/Math.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

enum class Key : std::uint16_t {
    None = 0,
    Escape, Return, Space, Backspace, Tab,
    Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    /// The game pad's first (confirm) button.
    PadConfirm,
    PadBack,
    Count
};

std::string_view KeyName(Key key);
/// By name ("Escape", "K", "PadConfirm"); Key::None when unknown.
Key KeyFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int Id = 0;
    /// Window pixels, origin at the lower left (as screen points of the cameras).
    Vec2 Position{0, 0};
    Vec2 DeltaPosition{0, 0};
    /// Where the press began. A press and a quick move can arrive in one
    /// frame, and then `Position` is already past what was pressed.
    Vec2 PressPosition{0, 0};
    TouchPhase Phase = TouchPhase::Began;
};

class Input {
public:
    // --- queries (valid for the current frame) ---
    bool GetKey(Key k) const { return _held[Index(k)]; }
    bool GetKeyDown(Key k) const { return _down[Index(k)]; }
    bool GetKeyUp(Key k) const { return _up[Index(k)]; }
    bool AnyKeyDown() const;

    std::size_t TouchCount() const { return _touches.size(); }
    const Touch& GetTouch(std::size_t i) const { return _touches.at(i); }
    const std::vector<Touch>& Touches() const { return _touches; }

    bool GetMouseButton(int button) const { return button >= 0 && button < 3 && _mouseHeld[button]; }
    bool GetMouseButtonDown(int button) const { return button >= 0 && button < 3 && _mouseDown[button]; }
    bool GetMouseButtonUp(int button) const { return button >= 0 && button < 3 && _mouseUp[button]; }
    Vec2 MousePosition() const { return _mouse; }

    /// -1..1 per axis ("Horizontal", "Vertical"); from the pad's stick or
    /// the arrow keys.
    float GetAxis(std::string_view name) const;

    // --- feeding (events arrive between frames) ---
    void KeyDown(Key k);
    void KeyUp(Key k);
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void SetAxis(int axis, float value);

    /// Called by the loop at the start of each frame, after events were fed:
    /// folds this frame's events into the state that queries read.
    void BeginFrame();

private:
    static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr std::size_t N = static_cast<std::size_t>(Key::Count);

    // What arrived since the last frame.
    std::array<bool, N> _pendingDown{}, _pendingUp{};
    // What queries see.
    std::array<bool, N> _held{}, _down{}, _up{};

    struct PointerEvent { int type; Vec2 pos; };
    std::vector<PointerEvent> _pointerEvents;
    std::vector<Touch> _touches;
    bool _pointerHeld = false;
    Vec2 _mouse{0, 0};
    Vec2 _lastPointer{0, 0};
    std::array<bool, 3> _mouseHeld{}, _mouseDown{}, _mouseUp{};
    std::array<float, 2> _axes{};
};

} // namespace engine
