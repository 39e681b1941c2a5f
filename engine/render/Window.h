#pragma once
// The game window and its GL context (SDL2). Tries OpenGL ES 3.0 first and
// falls back to desktop GL 3.3 core; logs which one it got.
//
// Only a real display is used (X11 or Wayland) unless SDL_VIDEODRIVER names
// another: SDL would otherwise fall back to its offscreen driver and the
// game would run, invisibly, on software rendering.

#include <cstdint>
#include "engine/render/WindowFit.h"

#include <stdexcept>
#include <string>

struct SDL_Window;

namespace engine {

class Input;
enum class Key : std::uint16_t;

/// No video driver could start: there is no display to show a window on.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Window {
public:
    struct Events {
        bool QuitRequested = false;
        bool Focused = true;
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Throws std::runtime_error with SDL's reason when no window or context
    /// can be made.
    void Open(const std::string& title, int width, int height, const WindowPlacement& placement = {});
    bool IsEs() const { return _es; }
    const std::string& GlDescription() const { return _glDescription; }

    /// Reads pending platform events into `input`.
    Events PumpEvents(Input& input);
    void Swap();
    void SetVSync(bool on);
    /// Full screen and back. Without a window manager (a bare X server) no
    /// one answers SDL's full-screen request, so the window is made
    /// borderless and display-sized by hand, and put back the same way.
    void ToggleFullscreen();
    bool Fullscreen() const { return _fullscreen; }
    /// The window's place and size on the desktop in window coordinates; in
    /// full screen, the ones it goes back to.
    ScreenRect Geometry() const;
    /// Drawable size in pixels.
    int Width() const;
    int Height() const;
    void Resize(int width, int height);

private:
    static void StickToArrows(Input& input, int value, Key negative, Key positive, int& state);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _es = false;
    bool _fullscreen = false;
    bool _focused = true;
    /// Where the left stick points on each axis: -1, 0 or 1.
    int _stickX = 0, _stickY = 0;
    /// Full screen by hand: there is no window manager to ask.
    bool _fullscreenByHand = false;
    ScreenRect _windowed;
    std::string _glDescription;
};

} // namespace engine
