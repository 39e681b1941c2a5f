#pragma once
// The game window and its GL context (SDL2). Tries OpenGL ES 3.0 first and
// falls back to desktop GL 3.3 core; logs which one it got.

#include <string>

struct SDL_Window;

namespace engine {

class Input;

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
    void Open(const std::string& title, int width, int height);
    bool IsEs() const { return _es; }
    const std::string& GlDescription() const { return _glDescription; }

    /// Reads pending platform events into `input`.
    Events PumpEvents(Input& input);
    void Swap();
    void SetVSync(bool on);
    void ToggleFullscreen();
    bool Fullscreen() const { return _fullscreen; }
    /// Drawable size in pixels.
    int Width() const;
    int Height() const;
    void Resize(int width, int height);

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _es = false;
    bool _fullscreen = false;
    bool _focused = true;
    std::string _glDescription;
};

} // namespace engine
