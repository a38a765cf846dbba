#include "host/window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "host/display_loss.h"

namespace host {

namespace {

// The monitor's shape: 4:3, whatever the frame's pixels count.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
// Without a vertical blank to wait for, the loop still must not spin.
constexpr auto kShortestRefresh = std::chrono::milliseconds(4);

SDL_Texture* FrameTexture(SDL_Renderer* renderer, int width) {
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     width, pc::FrameSink::kHeight);
  if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
}

int WholeTimes(int wanted, int have) {
  return std::max(1, (wanted + have - 1) / have);
}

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
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window =
      SDL_CreateWindow("LATCHWORK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kLogicalWidth * scale / 2, kLogicalHeight * scale / 2, flags);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  SDL_Texture* graphics = renderer ? FrameTexture(renderer, pc::FrameSink::kWidth) : nullptr;
  SDL_Texture* text = graphics ? FrameTexture(renderer, pc::FrameSink::kTextWidth) : nullptr;
  if (text == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    if (graphics) SDL_DestroyTexture(graphics);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
    return nullptr;
  }
  auto result = std::unique_ptr<Window>(new Window(window, renderer, graphics, text));
  result->frame_.rgb.assign(pc::FrameSink::kRgbBytes, 0);
  result->Upload();
  result->Show();
  return result;
}

Window::~Window() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  SDL_DestroyTexture(text_);
  SDL_DestroyTexture(graphics_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Only now: a window destroyed from outside still draws X errors while it is torn down.
  StopWatchingDisplay();
}

WindowEnd Window::Run(FrameSlot& frames, KeyQueue& keys, Presentation& presentation,
                      const std::function<bool()>& finished, const std::function<void()>& opened,
                      const std::function<void(const ShownFrame&)>& shown) {
  if (opened) opened();
  while (!finished()) {
    const auto start = std::chrono::steady_clock::now();
    if (!HandleEvents(keys)) return WindowEnd::kClosed;
    if (DisplayLost()) return WindowEnd::kDisplayLost;
    if (frames.TakeDue(presentation.Now(), frame_)) {
      Upload();
      if (shown) shown(frame_);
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
    // Some renderers lose what their target textures held; the enlarged frame is made again.
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
      enlarged_stale_ = true;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
    if (event.type == SDL_KEYDOWN) {
      if (auto key = PcKeyFor(event.key.keysym.scancode, event.key.keysym.mod)) keys.Push(*key);
    }
  }
  return true;
}

void Window::Upload() {
  shown_ = frame_.width == pc::FrameSink::kTextWidth ? text_ : graphics_;
  SDL_UpdateTexture(shown_, nullptr, frame_.rgb.data(), frame_.width * 3);
  enlarged_stale_ = true;
}

// The largest 4:3 area the window holds, centred; the rest stays black.
SDL_Rect Window::ScreenArea() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Rect area{0, 0, w, h};
  if (w * 3 > h * 4) {
    area.w = h * 4 / 3;
  } else {
    area.h = w * 3 / 4;
  }
  area.x = (w - area.w) / 2;
  area.y = (h - area.h) / 2;
  return area;
}

// Neither frame size goes into the 4:3 area by whole pixels (720 dots into 640, 400 lines into
// 480), and dropping or doubling single columns would break glyphs apart. So the frame is first
// enlarged by whole numbers of pixels until it is at least as large as the area, without
// smoothing, and only that is smoothed down to the area: edges blur by at most one pixel.
SDL_Texture* Window::Enlarged(SDL_Texture* frame, const SDL_Rect& area) {
  if (!SDL_RenderTargetSupported(renderer_)) return frame;
  int frame_width = 0, frame_height = 0;
  SDL_QueryTexture(frame, nullptr, nullptr, &frame_width, &frame_height);
  const int width = frame_width * WholeTimes(area.w, frame_width);
  const int height = frame_height * WholeTimes(area.h, frame_height);
  if (enlarged_ == nullptr || width != enlarged_width_ || height != enlarged_height_) {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
    if (enlarged_ == nullptr) return frame;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    enlarged_width_ = width;
    enlarged_height_ = height;
    enlarged_stale_ = true;
  }
  if (enlarged_stale_ || enlarged_from_ != frame) {
    SDL_SetRenderTarget(renderer_, enlarged_);
    SDL_RenderCopy(renderer_, frame, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    enlarged_from_ = frame;
    enlarged_stale_ = false;
  }
  return enlarged_;
}

void Window::Show() {
  const SDL_Rect area = ScreenArea();
  SDL_Texture* source = Enlarged(shown_, area);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &area);
  SDL_RenderPresent(renderer_);
}

}  // namespace host
