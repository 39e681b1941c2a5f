/*
 * Opens an SDL window with a GL context, feeds SDL's events to the engine's input and switches
 * between windowed and full screen. Open comes first, since the other calls work on the window it
 * makes; it settles size and place, then tries OpenGL ES 3.0 before desktop 3.3 core. PumpEvents
 * drains the event queue, passes keys, pointer and pads on to Input, and hands quit requests and
 * focus back to the caller. Window places and sizes are in SDL's window coordinates, while Width,
 * Height and pointer positions are in drawable pixels.
 */
#include "engine/render/Window.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Gl.h"
#include "engine/render/X11WindowManager.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

// The three ranges are mapped by offset, so Key must keep its letters, digits and function keys in
// unbroken runs in SDL's order: SDLK_c becomes Key::A + 2. A key without a match becomes
// Key::None, which PumpEvents still passes on.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    // Television remotes send these as media/back keys.
    case SDLK_AC_BACK: return Key::Escape;
    default: return Key::None;
    }
}

// Asks for ES 3.0 or core 3.3 on a window that already exists. On failure ctx is null and SDL's
// error is left for the caller to log.
bool TryContext(SDL_Window* w, bool es, void*& ctx) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    ctx = SDL_GL_CreateContext(w);
    return ctx != nullptr;
}

/// The real displays to try: X11, and Wayland where a compositor is named
/// (without one, its library would print its own complaint on the way).
std::string RealVideoDrivers() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return wayland && *wayland ? "x11,wayland" : "x11";
}

/// Why no real display could be used, for the one line the user sees.
std::string NoDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX = x && *x, hasWayland = wayland && *wayland;
    if (!hasX && !hasWayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string named = hasX ? std::string("DISPLAY=") + x : std::string();
    // With both set the text reads like "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0"; the comma is left
    // out when only one is named.
    if (hasWayland) named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return "nothing answers at " + named + " (" + SDL_GetError() + ")";
}

// A display that reports no bounds is skipped, so a position in the list need not be SDL's display
// number. The list can be empty, and Open then leaves the size as asked.
std::vector<ScreenRect> UsableAreas() {
    std::vector<ScreenRect> areas;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        // Usable bounds leave out panels and docks; the full bounds stand in when SDL cannot tell.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
            areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

} // namespace

Window::~Window() {
    // The context goes before the window it draws to, and the subsystems go after both.
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    if (_window || _context) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void Window::Open(const std::string& title, int width, int height, const WindowPlacement& placement) {
    // SDL's own variable, when set, is the user's choice and wins over the hint.
    const bool driverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
    // SDL chooses its driver during initialisation, so the hint has to be set before the call
    // below.
    if (!driverNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, RealVideoDrivers().c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (driverNamed)
            throw NoDisplayError(std::string("the video driver SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER") +
                                 " cannot start (" + SDL_GetError() + ")");
        throw NoDisplayError(NoDisplayReason());
    }
    // The result is not checked: a game without pad support still opens. Pads plugged in later are
    // opened by PumpEvents.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);

    const auto areas = UsableAreas();
    // A share of 0 turns fitting off. The first display in the list sets the limit, even if the
    // window is later placed on another.
    if (placement.FitHeightShare > 0 && !areas.empty()) {
        ScreenRect fitted = FitSize(width, height, areas.front(), placement.FitHeightShare);
        if (fitted.Width != width || fitted.Height != height)
            Log::Info("window {}x{} fitted to {}x{} for a display of {}x{}", width, height, fitted.Width, fitted.Height,
                      areas.front().Width, areas.front().Height);
        width = fitted.Width;
        height = fitted.Height;
    }
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (placement.X && placement.Y) {
        // Tested with the fitted size, since that is the rectangle that will be shown. A place
        // with only one coordinate is ignored and the window is centred.
        if (Reachable({*placement.X, *placement.Y, width, height}, areas)) {
            x = *placement.X;
            y = *placement.Y;
        } else {
            Log::Info("the remembered window place {},{} is off every display; centred instead", *placement.X, *placement.Y);
        }
    }

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Windows for each attempt: a GL window's pixel format is fixed by the
    // first context made on it on some drivers.
    for (bool es : {true, false}) {
        // Clears the profile and version that a failed first attempt left behind. This also drops
        // the buffer settings, so they are set again before the window is created, when SDL picks
        // the pixel format from them.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        _window = SDL_CreateWindow(title.c_str(), x, y, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window) continue;
        if (TryContext(_window, es, _context)) {
            _es = es;
            break;
        }
        // SDL's error is logged before the window is destroyed, as later SDL calls may replace it.
        Log::Info("no {} context: {}", es ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (!_window || !_context) throw std::runtime_error(std::string("cannot open the game window: ") + SDL_GetError());
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // The GL functions can be loaded only with a context current, and GetString below needs them
    // loaded.
    gl::Load(_es);
    _glDescription = std::string(_es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " (" +
                     reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) + ", " +
                     reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)) + ")";
    // Decides how ToggleFullscreen works for the rest of the window's life.
    _fullscreenByHand = !HasWindowManager(_window);
    Log::Info("window {}x{} with {} (video driver {}{})", width, height, _glDescription, SDL_GetCurrentVideoDriver(),
              _fullscreenByHand ? ", no window manager" : "");
}

Window::Events Window::PumpEvents(Input& input) {
    Events ev;
    SDL_Event e;
    int h = Height();
    // For an 800x600 window with a 1600x1200 drawable both scales are 2, so a click at (100, 50)
    // becomes (200, 1100). A window size of 0 falls back to a scale of 1 to avoid dividing by
    // zero.
    auto flip = [&](int x, int y) {
        // Window coordinates to drawable pixels, origin at the lower left.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(_window, &ww, &wh);
        float sx = ww > 0 ? static_cast<float>(Width()) / ww : 1;
        float sy = wh > 0 ? static_cast<float>(h) / wh : 1;
        return Vec2{x * sx, h - y * sy};
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: ev.QuitRequested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _focused = false;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _focused = true;
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) ev.QuitRequested = true;
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is dropped, so a held key reaches Input as a single KeyDown, and F11
            // held down toggles once.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
            if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) ev.QuitRequested = true;
            input.KeyDown(MapKey(e.key.keysym.sym));
            break;
        case SDL_KEYUP: input.KeyUp(MapKey(e.key.keysym.sym)); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) input.PointerDown(flip(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) input.PointerUp(flip(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION: input.PointerMove(flip(e.motion.x, e.motion.y)); break;
        case SDL_CONTROLLERBUTTONDOWN:
        // Press and release share one mapping, so a button's KeyUp names the same key as its
        // KeyDown.
        case SDL_CONTROLLERBUTTONUP: {
            Key k = Key::None;
            switch (e.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_A: k = Key::PadConfirm; break;
            case SDL_CONTROLLER_BUTTON_B: k = Key::PadBack; break;
            case SDL_CONTROLLER_BUTTON_X: k = Key::PadX; break;
            case SDL_CONTROLLER_BUTTON_Y: k = Key::PadY; break;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: k = Key::PadLeftShoulder; break;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: k = Key::PadRightShoulder; break;
            case SDL_CONTROLLER_BUTTON_START: k = Key::PadStart; break;
            case SDL_CONTROLLER_BUTTON_BACK: k = Key::PadSelect; break;
            // The key map reads the d-pad as the arrows (unless the player
            // bound it otherwise).
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: k = Key::PadLeft; break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: k = Key::PadRight; break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: k = Key::PadUp; break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: k = Key::PadDown; break;
            default: break;
            }
            if (e.type == SDL_CONTROLLERBUTTONDOWN) input.KeyDown(k);
            else input.KeyUp(k);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                input.SetAxis(0, e.caxis.value / 32767.0f);
                StickToArrows(input, e.caxis.value, Key::PadLeft, Key::PadRight, _stickX);
            }
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // SDL's vertical axis grows downwards, so it is negated to make up positive.
                // StickToArrows gets the raw value, which is why PadUp is its negative key.
                input.SetAxis(1, -e.caxis.value / 32767.0f);
                StickToArrows(input, e.caxis.value, Key::PadUp, Key::PadDown, _stickY);
            }
            break;
        // For this event, which is a device index, the number SDL_GameControllerOpen expects.
        case SDL_CONTROLLERDEVICEADDED: SDL_GameControllerOpen(e.cdevice.which); break;
        default: break;
        }
    }
    ev.Focused = _focused;
    return ev;
}

// The stick steps the focus like the d-pad (and so like the arrows): a push
// past half way presses the d-pad once, and it is released only once the
// stick is nearly back, so a stick resting near the threshold does not chatter.
void Window::StickToArrows(Input& input, int value, Key negative, Key positive, int& state) {
    constexpr int PRESS = 16000, RELEASE = 8000;
    // Values between the two thresholds keep the current state: 17000 presses, 10000 holds, 7000
    // releases.
    int want = state;
    if (value <= -PRESS) want = -1;
    else if (value >= PRESS) want = 1;
    else if (value > -RELEASE && value < RELEASE) want = 0;
    if (want == state) return;
    // The old direction is released before the new one is pressed, so a flick from -20000 to 20000
    // never holds both keys.
    if (state < 0) input.KeyUp(negative);
    if (state > 0) input.KeyUp(positive);
    if (want < 0) input.KeyDown(negative);
    if (want > 0) input.KeyDown(positive);
    state = want;
}

void Window::Swap() { SDL_GL_SwapWindow(_window); }

void Window::SetVSync(bool on) {
    // The swap interval belongs to the current context, so without one the call does nothing.
    if (_context) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::ToggleFullscreen() {
    // Has to run before the flag flips, because Geometry returns the saved rectangle once
    // _fullscreen is set.
    if (!_fullscreen) _windowed = Geometry();
    _fullscreen = !_fullscreen;
    if (!_fullscreenByHand) {
        // The desktop kind of full screen keeps the display's current mode and covers it with the
        // window.
        SDL_SetWindowFullscreen(_window, _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // SDL's request would change only its own idea of the size: the layout
    // would be drawn for the display into the unchanged window.
    if (_fullscreen) {
        SDL_Rect display{0, 0, 0, 0};
        int index = SDL_GetWindowDisplayIndex(_window);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) {
            // The flag is taken back and the window left untouched, so the next toggle tries full
            // screen again.
            _fullscreen = false;
            return;
        }
        SDL_SetWindowBordered(_window, SDL_FALSE);
        SDL_SetWindowPosition(_window, display.x, display.y);
        SDL_SetWindowSize(_window, display.w, display.h);
    } else {
        SDL_SetWindowBordered(_window, SDL_TRUE);
        SDL_SetWindowSize(_window, _windowed.Width, _windowed.Height);
        SDL_SetWindowPosition(_window, _windowed.X, _windowed.Y);
    }
}

// In full screen this gives the windowed place and size to return to, not the display's. Units are
// window coordinates, the same ones SDL_SetWindowSize takes.
ScreenRect Window::Geometry() const {
    if (_fullscreen) return _windowed;
    ScreenRect r;
    SDL_GetWindowPosition(_window, &r.X, &r.Y);
    SDL_GetWindowSize(_window, &r.Width, &r.Height);
    return r;
}

// The drawable can be larger than the window on a high-density display, so this may differ from
// the width in Geometry.
int Window::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

// Takes window coordinates: at a density of 2, asking for 800 makes Width return 1600.
void Window::Resize(int width, int height) { SDL_SetWindowSize(_window, width, height); }

} // namespace engine
