#pragma once
// The game window and its GL context (SDL2). Tries OpenGL ES 3.0 first and
// falls back to desktop GL 3.3 core; logs which one it got.

#include <cstdint>
#include <string>

struct SDL_Window;

namespace engine {

class Input;
enum class Key : std::uint16_t;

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
    static void StickToArrows(Input& input, int value, Key negative, Key positive, int& state);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _es = false;
    bool _fullscreen = false;
    bool _focused = true;
    /// Where the left stick points on each axis: -1, 0 or 1.
    int _stickX = 0, _stickY = 0;
    std::string _glDescription;
};

} // namespace engine
