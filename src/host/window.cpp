#include "host/window.h"

#include <chrono>
#include <cstdlib>

#include "host/display_loss.h"

namespace host {

namespace {

// The monitor's shape: 4:3, whatever the frame's 320 x 400 pixels count.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
// Without a vertical blank to wait for, the loop still must not spin.
constexpr auto kShortestRefresh = std::chrono::milliseconds(4);

}  // namespace

std::unique_ptr<Window> Window::Open(bool fullscreen, int scale, std::string& error) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    error = "cannot open a window: no display (DISPLAY is not set)";
    return nullptr;
  }
  // With an X display and no Wayland one, X it is: a failed connection is then said as such,
  // not after SDL has tried (and talked about) every other kind of display.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  WatchDisplay();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window (no display?): ") + SDL_GetError();
    StopWatchingDisplay();
    return nullptr;
  }
  // SDL falls back to drawing into memory when there is no display; nobody would see that window.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
    error = "cannot open a window: no display (DISPLAY is not set)";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window =
      SDL_CreateWindow("LATCHWORK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kLogicalWidth * scale / 2, kLogicalHeight * scale / 2, flags);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   pc::FrameSink::kWidth, pc::FrameSink::kHeight)
               : nullptr;
  if (texture == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
    return nullptr;
  }
  // SDL keeps the 4:3 area and letterboxes whatever is left of the window.
  SDL_RenderSetLogicalSize(renderer, kLogicalWidth, kLogicalHeight);
  auto result = std::unique_ptr<Window>(new Window(window, renderer, texture));
  result->rgb_.assign(pc::FrameSink::kRgbBytes, 0);
  result->Show();
  return result;
}

Window::~Window() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Only now: a window destroyed from outside still draws X errors while it is torn down.
  StopWatchingDisplay();
}

WindowEnd Window::Run(FrameSlot& frames, KeyQueue& keys, Presentation& presentation,
                      const std::function<bool()>& finished, const std::function<void()>& opened) {
  if (opened) opened();
  while (!finished()) {
    const auto start = std::chrono::steady_clock::now();
    if (!HandleEvents(keys)) return WindowEnd::kClosed;
    if (DisplayLost()) return WindowEnd::kDisplayLost;
    if (frames.TakeDue(presentation.Now(), rgb_)) {
      SDL_UpdateTexture(texture_, nullptr, rgb_.data(), pc::FrameSink::kWidth * 3);
    }
    Show();
    if (DisplayLost()) return WindowEnd::kDisplayLost;
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent < kShortestRefresh)
      SDL_Delay(static_cast<Uint32>(
          std::chrono::duration_cast<std::chrono::milliseconds>(kShortestRefresh - spent).count()));
  }
  return WindowEnd::kFinished;
}

bool Window::HandleEvents(KeyQueue& keys) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) return false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
    if (event.type == SDL_KEYDOWN) {
      if (auto key = PcKeyFor(event.key.keysym.scancode, event.key.keysym.mod)) keys.Push(*key);
    }
  }
  return true;
}

void Window::Show() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace host
