#include "engine/input/Input.h"

#include <algorithm>
#include <string>

namespace engine {
namespace {

constexpr std::string_view KEY_NAMES[] = {
    "None", "Escape", "Return", "Space", "Backspace", "Tab", "Left", "Right", "Up", "Down",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "PadConfirm", "PadBack", "PadX", "PadY", "PadLeftShoulder", "PadRightShoulder", "PadStart", "PadSelect",
    "PadLeft", "PadRight", "PadUp", "PadDown", "Action1", "Action2", "Action3"};
static_assert(std::size(KEY_NAMES) == static_cast<std::size_t>(Key::Count));

enum PointerType { DOWN, MOVE, UP };

} // namespace

std::string_view KeyName(Key key) {
    auto i = static_cast<std::size_t>(key);
    return i < std::size(KEY_NAMES) ? KEY_NAMES[i] : "None";
}

Key KeyFromName(std::string_view name) {
    for (std::size_t i = 1; i < std::size(KEY_NAMES); ++i)
        if (KEY_NAMES[i] == name) return static_cast<Key>(i);
    return Key::None;
}

bool IsPadKey(Key key) { return key >= Key::PadConfirm && key <= Key::PadDown; }

bool IsActionKey(Key key) { return key >= Key::Action1 && key < Key::Count; }

KeyMap::KeyMap() {
    for (std::size_t i = 1; i < _routes.size(); ++i) _routes[i] = {static_cast<Key>(i)};
    _routes[static_cast<std::size_t>(Key::PadLeft)] = {Key::Left};
    _routes[static_cast<std::size_t>(Key::PadRight)] = {Key::Right};
    _routes[static_cast<std::size_t>(Key::PadUp)] = {Key::Up};
    _routes[static_cast<std::size_t>(Key::PadDown)] = {Key::Down};
}

void KeyMap::Route(Key physical, std::vector<Key> logical) {
    if (physical == Key::None || physical >= Key::Count) return;
    std::erase_if(logical, [](Key k) { return k == Key::None || k >= Key::Count; });
    _routes[static_cast<std::size_t>(physical)] = std::move(logical);
}

void KeyMap::Add(Key physical, Key logical) {
    if (physical == Key::None || physical >= Key::Count || logical == Key::None || logical >= Key::Count) return;
    auto& out = _routes[static_cast<std::size_t>(physical)];
    if (std::find(out.begin(), out.end(), logical) == out.end()) out.push_back(logical);
}

Key Input::FirstPhysicalKeyDown() const {
    for (std::size_t i = 1; i < N; ++i)
        if (_physicalDown[i]) return static_cast<Key>(i);
    return Key::None;
}

bool Input::AnyKeyDown() const {
    for (std::size_t i = 1; i < N; ++i)
        if (_down[i]) return true;
    return false;
}

float Input::GetAxis(std::string_view name) const {
    int axis = name == "Horizontal" ? 0 : name == "Vertical" ? 1 : -1;
    if (axis < 0) return 0;
    float keys = 0;
    if (axis == 0) keys = (GetKey(Key::Right) ? 1.0f : 0.0f) - (GetKey(Key::Left) ? 1.0f : 0.0f);
    else keys = (GetKey(Key::Up) ? 1.0f : 0.0f) - (GetKey(Key::Down) ? 1.0f : 0.0f);
    return keys != 0 ? keys : _axes[axis];
}

void Input::KeyDown(Key k) {
    if (k == Key::None || k >= Key::Count) return;
    _pendingDown[Index(k)] = true;
    _keysStill = false;
}

void Input::KeyUp(Key k) {
    if (k == Key::None || k >= Key::Count) return;
    _pendingUp[Index(k)] = true;
    _keysStill = false;
}

void Input::PointerDown(Vec2 p) { _pointerEvents.push_back({DOWN, p}); }
void Input::PointerMove(Vec2 p) { _pointerEvents.push_back({MOVE, p}); }
void Input::PointerUp(Vec2 p) { _pointerEvents.push_back({UP, p}); }

void Input::SetAxis(int axis, float value) {
    if (axis >= 0 && axis < 2) _axes[axis] = std::clamp(value, -1.0f, 1.0f);
}

void Input::FoldKeys() {
    // A key pressed and released between two frames still counts as pressed
    // this frame (and released in it), so quick taps are never lost.
    // Both a press and a release since the last frame: a tap when the key was
    // up (down and up, not held), a re-press when it was held (up and down,
    // still held).
    for (std::size_t i = 0; i < N; ++i) {
        bool wasHeld = _physicalHeld[i], d = _pendingDown[i], u = _pendingUp[i];
        _physicalDown[i] = d && (!wasHeld || u);
        _physicalUp[i] = u && (wasHeld || d);
        if (wasHeld) _physicalHeld[i] = !(u && !d);
        else _physicalHeld[i] = d && !u;
        _pendingDown[i] = _pendingUp[i] = false;
    }
    // Through the map. A logical key is held while any key standing for it
    // is: it goes down when the first of them does (a second one pressed
    // meanwhile is no new press) and up when the last is let go; a re-press
    // between two frames is both, as for a single key.
    const std::array<bool, N> wasHeld = _held;
    std::array<bool, N> anyUp{}, anyDown{};
    _held = {};
    for (std::size_t i = 1; i < N && !_capturing; ++i) {
        if (!_physicalHeld[i] && !_physicalDown[i] && !_physicalUp[i]) continue;
        for (Key out : _map.Outputs(static_cast<Key>(i))) {
            auto o = Index(out);
            _held[o] = _held[o] || _physicalHeld[i];
            anyDown[o] = anyDown[o] || _physicalDown[i];
            anyUp[o] = anyUp[o] || _physicalUp[i];
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        _down[i] = anyDown[i] && (!wasHeld[i] || anyUp[i]);
        _up[i] = anyUp[i] && (!_held[i] || _down[i]);
    }
    auto none = [](const std::array<bool, N>& keys) {
        return std::none_of(keys.begin(), keys.end(), [](bool k) { return k; });
    };
    _keysStill = none(_physicalHeld) && none(_physicalDown) && none(_physicalUp) && none(_held) && none(_down) && none(_up);
}

void Input::BeginFrame() {
    if (!_keysStill) FoldKeys();

    // Touch 0 follows the pointer. An ended touch is reported for one frame.
    _mouseDown = {};
    _mouseUp = {};
    if (!_touches.empty() && (_touches[0].Phase == TouchPhase::Ended || _touches[0].Phase == TouchPhase::Canceled))
        _touches.clear();

    bool began = false, ended = false, moved = false;
    Vec2 pos = _lastPointer, pressPos = _lastPointer;
    for (auto& e : _pointerEvents) {
        pos = e.pos;
        if (e.type == DOWN && !_pointerHeld) { _pointerHeld = true; began = true; pressPos = e.pos; }
        else if (e.type == UP && _pointerHeld) { _pointerHeld = false; ended = true; }
        else if (e.type == MOVE) moved = true;
    }
    _pointerEvents.clear();
    Vec2 delta = pos - _lastPointer;
    _mouse = pos;

    if (began) {
        _mouseDown[0] = true;
        _touches.clear();
        Touch t;
        t.Id = 0;
        t.Position = pos;
        t.PressPosition = pressPos;
        t.Phase = ended ? TouchPhase::Ended : TouchPhase::Began;
        _touches.push_back(t);
        if (ended) _mouseUp[0] = true;
    } else if (ended) {
        _mouseUp[0] = true;
        if (_touches.empty()) {
            _touches.push_back(Touch{});
            _touches[0].PressPosition = pos;
        }
        _touches[0].Position = pos;
        _touches[0].DeltaPosition = delta;
        _touches[0].Phase = TouchPhase::Ended;
    } else if (_pointerHeld && !_touches.empty()) {
        _touches[0].DeltaPosition = delta;
        _touches[0].Position = pos;
        _touches[0].Phase = (moved && delta != Vec2{0, 0}) ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    _mouseHeld[0] = _pointerHeld || (began && !ended);
    if (began && ended) _mouseHeld[0] = false;
    _lastPointer = pos;
}

} // namespace engine
