// Whether a window manager looks after the window's X display. Fullscreen is a request to the
// window manager (the _NET_WM_STATE_FULLSCREEN hint); without one nobody carries it out, while SDL
// takes it as done and draws for the desktop's size into the window's old one, a magnified
// corner of the picture. There the window is laid over the screen by hand instead.
#pragma once

#include <SDL2/SDL.h>

namespace host {

// True too when it cannot be told (not X, or SDL without its window information).
bool WindowManagerRunning(SDL_Window* window);

}  // namespace host
