// The window the intro plays in: the display's frames (320 x 400 in graphics, 720 x 400 in text)
// on a 4:3 screen, letterboxed and kept sharp; keys typed into it go to the machine.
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
  // first event is looked at; `shown`, if given, with each frame put up.
  WindowEnd Run(FrameSlot& frames, KeyQueue& keys, Presentation& presentation,
                const std::function<bool()>& finished, const std::function<void()>& opened,
                const std::function<void(const ShownFrame&)>& shown = {});

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* graphics, SDL_Texture* text)
      : window_(window), renderer_(renderer), graphics_(graphics), text_(text) {}
  bool HandleEvents(KeyQueue& keys);  // false once the window is closed
  void Upload();
  void Show();
  SDL_Rect ScreenArea() const;
  SDL_Texture* Enlarged(SDL_Texture* frame, const SDL_Rect& area);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* graphics_;  // one streaming texture for each frame size
  SDL_Texture* text_;
  SDL_Texture* shown_ = nullptr;
  // The frame enlarged by whole pixels, from which the screen area is filled smoothly.
  SDL_Texture* enlarged_ = nullptr;
  int enlarged_width_ = 0;
  int enlarged_height_ = 0;
  SDL_Texture* enlarged_from_ = nullptr;
  bool enlarged_stale_ = true;
  ShownFrame frame_;
};

}  // namespace host
