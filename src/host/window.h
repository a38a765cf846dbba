// The window the intro plays in: the display's 320 x 400 frame on a 4:3 screen, letterboxed,
// scaled without smoothing; keys typed into it go to the machine.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/frame_slot.h"
#include "host/key_queue.h"
#include "host/pacing.h"

namespace host {

// How the window's loop ended.
enum class WindowEnd { kFinished, kClosed, kDisplayLost };

class Window {
 public:
  // Null with the reason in `error` when there is no display to open it on.
  static std::unique_ptr<Window> Open(bool fullscreen, int scale, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows frames as their time comes and passes keys on, until `finished` says so, the user
  // closes the window or the display goes away. `opened` runs once, on this thread, before the
  // first event is looked at.
  WindowEnd Run(FrameSlot& frames, KeyQueue& keys, Presentation& presentation,
                const std::function<bool()>& finished, const std::function<void()>& opened);

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
      : window_(window), renderer_(renderer), texture_(texture) {}
  bool HandleEvents(KeyQueue& keys);  // false once the window is closed
  void Show();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace host
