#pragma once
// Input state for one frame: keys, touches (the mouse is touch 0 on a
// desktop), mouse buttons, the pad's buttons and its axes. Fed from
// platform events by the window, or through the injection API by tests and
// the demo mode; both go through the same path.
//
// Keys come in as physical keys (what was pressed) and are read as logical
// keys (what the game asks about) through a key map, so a player's rebinding
// reaches every piece of code that reads a key without it knowing. The
// physical state stays readable for the one place that must see the key
// itself: capturing a new binding.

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
    PadX, PadY, PadLeftShoulder, PadRightShoulder, PadStart, PadSelect,
    /// The pad's d-pad; the default key map reads them as the arrows.
    PadLeft, PadRight, PadUp, PadDown,
    /// No device sends these: only a key map produces them, for actions a
    /// game defines for itself (so an action can be bound away from a key
    /// that keeps its other uses).
    Action1, Action2, Action3,
    Count
};

/// The pad's buttons, PadConfirm through PadDown.
bool IsPadKey(Key key);
/// Keys no device sends (Action1...).
bool IsActionKey(Key key);

/// Physical key -> the logical keys it stands for. By default every key
/// stands for itself and the d-pad for the arrows.
class KeyMap {
public:
    KeyMap();
    /// `physical` now stands for exactly `logical` (empty: for nothing).
    void Route(Key physical, std::vector<Key> logical);
    /// `physical` also stands for `logical`.
    void Add(Key physical, Key logical);
    const std::vector<Key>& Outputs(Key physical) const { return _routes[static_cast<std::size_t>(physical)]; }

    bool operator==(const KeyMap&) const = default;

private:
    std::array<std::vector<Key>, static_cast<std::size_t>(Key::Count)> _routes;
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

    /// The key itself, before the key map (for capturing a binding).
    bool GetPhysicalKeyDown(Key k) const { return _physicalDown[Index(k)]; }
    /// The first physical key (in enumeration order) that went down this
    /// frame; Key::None when none did.
    Key FirstPhysicalKeyDown() const;

    void SetKeyMap(KeyMap map) { _map = std::move(map); }
    const KeyMap& GetKeyMap() const { return _map; }
    /// While on, no logical key is down or held: a binding is being captured
    /// and the key pressed for it must not also act. Physical keys still read.
    void SetCapturing(bool on) { _capturing = on; }
    bool Capturing() const { return _capturing; }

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
    /// The key part of BeginFrame.
    void FoldKeys();
    static constexpr std::size_t N = static_cast<std::size_t>(Key::Count);

    // What arrived since the last frame (physical).
    std::array<bool, N> _pendingDown{}, _pendingUp{};
    // The physical keys this frame.
    std::array<bool, N> _physicalHeld{}, _physicalDown{}, _physicalUp{};
    // What queries see: the physical keys through the map.
    std::array<bool, N> _held{}, _down{}, _up{};
    KeyMap _map;
    bool _capturing = false;
    /// No key held, pressed or released, and none since: a frame then leaves
    /// every key array as it is (most frames, and every frame of a bot).
    bool _keysStill = true;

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
