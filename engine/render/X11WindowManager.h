#pragma once
// Whether anyone answers a window's full-screen request. Apart from the
// window, so that Xlib's macros (None, Bool, Status...) stay out of every
// other file.

struct SDL_Window;

namespace engine {

/// Off X11 the shell always answers; on X11 only a window manager does, and
/// one says it is there by the root window's _NET_SUPPORTING_WM_CHECK.
bool HasWindowManager(SDL_Window* window);

} // namespace engine
