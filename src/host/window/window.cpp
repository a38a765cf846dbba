#include "host/window/window.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/recordings/frame_pictures.h"
#include "host/window/display_loss.h"
#include "host/window/window_manager.h"

namespace host {

namespace {

// The monitor's shape: 4:3, whatever the frame's pixels count.
constexpr int kLogicalWidth = 320;
constexpr int kLogicalHeight = 240;
// Frames are due every 14 ms; a look this often takes each within a few ms of its time, and
// between looks the thread sleeps in the event queue.
constexpr int kLookIntervalMs = 3;
// A frame put up later than this after its time counts as late.
constexpr pc::Nanos kLateNs = 20'000'000;
constexpr std::uint64_t kSpeedWindowNs = 1'000'000'000;
// A jump that lands sooner than this needs no words.
constexpr std::uint64_t kJumpSaidAfterNs = 150'000'000;

std::uint64_t WallNs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

KeyPress PressOf(const SDL_Keysym& key) {
  KeyPress press{static_cast<KeyUsage>(key.scancode), {}};
  press.modifiers.shift = (key.mod & KMOD_SHIFT) != 0;
  press.modifiers.caps_lock = (key.mod & KMOD_CAPS) != 0;
  press.modifiers.alt = (key.mod & KMOD_ALT) != 0;
  press.modifiers.ctrl = (key.mod & KMOD_CTRL) != 0;
  return press;
}

// SDL's scancodes are the keys' USB usage numbers, which the key tables are written in.
static_assert(SDL_SCANCODE_A == static_cast<int>(KeyUsage::kA));
static_assert(SDL_SCANCODE_F12 == static_cast<int>(KeyUsage::kF12));
static_assert(SDL_SCANCODE_PAUSE == static_cast<int>(KeyUsage::kPause));
static_assert(SDL_SCANCODE_KP_ENTER == static_cast<int>(KeyUsage::kKeypadEnter));

// Whether the renderer SDL chose draws with OpenGL that Mesa emulates on the processor
// (llvmpipe, softpipe: an X server without a graphics card, Xvfb, a remote display). Such a
// renderer costs three times the processor time of SDL's own software renderer for the same
// picture, spread over a thread for every core.
bool EmulatedOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).find("opengl") != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
         n.find("Software Rasterizer") != n.npos;
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr || std::getenv("SDL_RENDER_DRIVER") != nullptr) return renderer;
  if (!EmulatedOpenGl(renderer)) return renderer;
  SDL_DestroyRenderer(renderer);
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// The largest scale up to `scale` whose window the screen holds (the part a desktop leaves to
// windows); with a line in `note` when that is less than asked.
int ScaleThatFits(int scale, std::string& note) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return scale;
  int fits = scale;
  while (fits > 1 && (kLogicalWidth * fits > usable.w || kLogicalHeight * fits > usable.h)) --fits;
  if (fits < scale) {
    note = "--scale " + std::to_string(scale) + ": a " + std::to_string(kLogicalWidth * scale) +
           " x " + std::to_string(kLogicalHeight * scale) + " window does not fit the " +
           std::to_string(usable.w) + " x " + std::to_string(usable.h) +
           " screen; the window opens at --scale " + std::to_string(fits) +
           ", stills and videos keep --scale " + std::to_string(scale);
  }
  return fits;
}

}  // namespace

std::unique_ptr<Window> Window::Open(bool fullscreen, int scale, std::string& error,
                                     std::string& note) {
  const char* display = std::getenv("DISPLAY");
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && display == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    error = "cannot open a window: no display (DISPLAY is not set)";
    return nullptr;
  }
  const auto unreachable = [&] {
    return display ? "cannot open a window: the display " + std::string(display) +
                         " cannot be reached (no X server answers there)"
                   : std::string("cannot open a window: no display");
  };
  // SDL's software renderer would otherwise draw into a texture of a hardware renderer (on X,
  // OpenGL, or Mesa's emulation of it without a graphics card); straight to the X server is less
  // work. The hardware renderers do not use the window's surface, so this leaves them as they are.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // With an X display and no Wayland one, X it is: a failed connection is then said as such,
  // not after SDL has tried (and talked about) every other kind of display.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  WatchDisplay();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = unreachable();
    StopWatchingDisplay();
    return nullptr;
  }
  // SDL falls back to drawing into memory when there is no display; nobody would see that window.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
    error = unreachable();
    return nullptr;
  }
  const int window_scale = ScaleThatFits(scale, note);
  SDL_Window* window = SDL_CreateWindow("LATCHWORK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kLogicalWidth * window_scale, kLogicalHeight * window_scale,
                                        SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? CreateRenderer(window) : nullptr;
  if (renderer == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
    return nullptr;
  }
  auto result = std::unique_ptr<Window>(new Window(window, renderer, scale));
  result->frame_.rgb.assign(pc::FrameSink::kRgbBytes, 0);
  if (fullscreen) result->SetFullscreen(true);
  result->Show(nullptr);
  return result;
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, int scale)
    : window_(window), renderer_(renderer), scale_(scale) {}

Window::~Window() {
  if (overlay_texture_) SDL_DestroyTexture(overlay_texture_);
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Only now: a window destroyed from outside still draws X errors while it is torn down.
  StopWatchingDisplay();
}

WindowEnd Window::Run(FrameSlot& frames, Presentation& presentation, RunControl& control,
                      const std::function<bool()>& finished, const WindowReports& reports) {
  if (reports.opened) reports.opened();
  while (!finished()) {
    if (!HandleEvents(control)) return quit_ ? WindowEnd::kQuit : WindowEnd::kClosed;
    if (DisplayLost()) return WindowEnd::kDisplayLost;
    control.Advance();
    const pc::Nanos presented = presentation.Now();
    const bool took = frames.TakeDue(presented, frame_);
    if (took) {
      ++stats_.frames_shown;
      if (presented > frame_.time + kLateNs) ++stats_.frames_late;
      // A still screen sends the same frame again and again; it is on screen already.
      if (frame_.width != scaled_width_ || frame_.rgb != scaled_from_) {
        picture_stale_ = true;
        needs_present_ = true;
      }
    }
    if (control.beam_picture() && control.beam_pictures() != beam_shown_) {
      beam_shown_ = control.beam_pictures();
      picture_stale_ = needs_present_ = true;
    }
    UpdateOverlay(control, presented);
    UpdateTitle(control);
    if (needs_present_) Show(control.beam_picture());
    if (DisplayLost()) return WindowEnd::kDisplayLost;
    if (took && reports.shown) reports.shown(frame_, picture_);
    if (reports.turned) {
      reports.turned({frame_.number, control.paused(), frames.HoldsFrameAfter(presented),
                      jump_said_, beam_routine_});
    }
    SDL_WaitEventTimeout(nullptr, kLookIntervalMs);
  }
  stats_.frames_not_shown = frames.frames_passed_over();
  return WindowEnd::kFinished;
}

bool Window::HandleEvents(RunControl& control) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        picture_stale_ = needs_present_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        // Uncovered, resized or moved to fullscreen: the picture is put up again, at its new size.
        needs_present_ = true;
        break;
      case SDL_KEYDOWN:
        if (!HandleKey(event.key, control)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool Window::HandleKey(const SDL_KeyboardEvent& key, RunControl& control) {
  const KeyPress press = PressOf(key.keysym);
  const auto command = ViewerCommandFor(press, control.paused());
  if (!command) {
    if (auto pc_key = PcKeyFor(press)) control.TypeKey(*pc_key);
    return true;
  }
  // Held down, a key repeats; only the step means to.
  if (key.repeat && *command != ViewerCommand::kStep) return true;
  switch (*command) {
    case ViewerCommand::kQuit:
      quit_ = true;
      return false;
    case ViewerCommand::kFullscreen:
      SetFullscreen(!fullscreen_);
      break;
    case ViewerCommand::kOverlay:
      overlay_on_ = !overlay_on_;
      if (!overlay_on_) overlay_keys_ = false;
      needs_present_ = true;
      break;
    case ViewerCommand::kStill:
      WriteStill();
      break;
    case ViewerCommand::kBeamView:
      control.Command(*command, frame_);
      picture_stale_ = needs_present_ = true;
      break;
    default:
      control.Command(*command, frame_);
      needs_present_ = true;
      break;
  }
  return true;
}

void Window::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  needs_present_ = true;
  if (WindowManagerRunning(window_)) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  // With nobody to ask, the window itself covers the screen, without its frame, and goes back.
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect screen{};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  } else {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
  }
}

// The frame on screen as a still at the --scale size: the window's own picture when the window
// has that size, the same scaler's at that size when not.
void Window::WriteStill() {
  char name[40];
  std::snprintf(name, sizeof name, "latchwork-%06" PRIu64 ".png", frame_.number);
  const int width = kLogicalWidth * scale_;
  const int height = kLogicalHeight * scale_;
  std::vector<std::uint8_t> still;
  if (scaler_ && scaler_->out_width() == width && scaler_->out_height() == height &&
      !picture_stale_) {
    still = picture_;
  } else {
    FrameScaler scaler(width, height);
    still.resize(scaler.out_bytes());
    scaler.Scale(frame_.width, frame_.height, frame_.rgb, still.data());
  }
  std::string error;
  if (WriteStillPng(name, width, height, still, error)) {
    std::fprintf(stderr, "latchwork: wrote %s (%d x %d)\n", name, width, height);
  } else {
    std::fprintf(stderr, "latchwork: %s\n", error.c_str());
  }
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

void Window::ScalePicture(const BeamPicture* beam) {
  const SDL_Rect area = ScreenArea();
  if (area.w <= 0 || area.h <= 0) return;
  if (!scaler_ || scaler_->out_width() != area.w || scaler_->out_height() != area.h) {
    scaler_ = std::make_unique<FrameScaler>(area.w, area.h);
    picture_.resize(scaler_->out_bytes());
    if (picture_texture_) SDL_DestroyTexture(picture_texture_);
    picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24,
                                         SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    picture_stale_ = true;
  }
  if (!picture_stale_ || picture_texture_ == nullptr) return;
  if (beam) {
    // The frame inside its raster, in the screen area as the frame would be.
    scaler_->Scale(beam->width, beam->height, beam->rgb, picture_.data());
    scaled_width_ = 0;
  } else {
    scaler_->Scale(frame_.width, frame_.height, frame_.rgb, picture_.data());
    scaled_from_ = frame_.rgb;
    scaled_width_ = frame_.width;
  }
  SDL_UpdateTexture(picture_texture_, nullptr, picture_.data(), area.w * 3);
  picture_stale_ = false;
}

// The title says what the viewer holds back, for a window whose overlay is off.
void Window::UpdateTitle(const RunControl& control) {
  std::string title = "LATCHWORK";
  if (control.paused()) title += " - paused";
  if (control.muted()) title += control.sound_device() ? " - muted" : " - muted (no sound device)";
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void Window::UpdateOverlay(RunControl& control, pc::Nanos presented) {
  const std::uint64_t wall = WallNs();
  if (speed_wall_start_ == 0 || presented < speed_machine_start_) {
    speed_wall_start_ = wall;
    speed_machine_start_ = presented;
    speed_frames_ = stats_.frames_shown;
  } else if (wall - speed_wall_start_ >= kSpeedWindowNs) {
    const double seconds = static_cast<double>(wall - speed_wall_start_) / 1e9;
    shown_per_second_ = static_cast<double>(stats_.frames_shown - speed_frames_) / seconds;
    speed_ = static_cast<double>(presented - speed_machine_start_) / 1e9 / seconds;
    speed_wall_start_ = wall;
    speed_machine_start_ = presented;
    speed_frames_ = stats_.frames_shown;
  }
  // A jump that takes longer than a moment says where it goes, over the picture it left.
  const std::optional<JumpProgress> jump = control.jump();
  if (!jump) jump_seen_since_ = 0;
  if (jump && jump_seen_since_ == 0) jump_seen_since_ = wall;
  jump_said_ = jump && wall - jump_seen_since_ >= kJumpSaidAfterNs;
  std::vector<std::string> lines;
  if (jump_said_) lines.push_back(JumpLine(*jump));
  beam_routine_.clear();
  if (overlay_on_) {
    OverlayStatus status;
    status.frame = frame_.number;
    status.scene = frame_.scene;
    status.machine_time = frame_.time;
    status.frames_shown_per_second = shown_per_second_;
    status.speed = speed_;
    status.paused = control.paused();
    status.muted = control.muted();
    status.sound_device = control.sound_device();
    status.beam_view = control.beam_picture() != nullptr;
    if (status.beam_view) {
      BeamNow beam = control.beam_now();
      status.beam_line = beam.line;
      status.beam_routine = std::move(beam.routine);
      beam_routine_ = status.beam_routine;
    }
    for (std::string& line : OverlayLines(status, overlay_keys_)) lines.push_back(std::move(line));
  }
  if (lines == overlay_lines_ && (overlay_texture_ || lines.empty())) return;
  overlay_lines_ = std::move(lines);
  if (overlay_texture_) SDL_DestroyTexture(overlay_texture_);
  overlay_texture_ = nullptr;
  needs_present_ = true;
  if (overlay_lines_.empty()) return;
  overlay_ = DrawTextPicture(overlay_lines_);
  overlay_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       overlay_.width, overlay_.height);
  if (overlay_texture_) {
    SDL_SetTextureBlendMode(overlay_texture_, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(overlay_texture_, nullptr, overlay_.rgba.data(), overlay_.width * 4);
  }
}

void Window::Show(const BeamPicture* beam) {
  ScalePicture(beam);
  const SDL_Rect area = ScreenArea();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture_texture_) SDL_RenderCopy(renderer_, picture_texture_, nullptr, &area);
  if (overlay_texture_) {
    // Whole times the glyphs' size, so the VGA font stays crisp: larger on a larger screen.
    const int times = std::max(1, area.h / 480);
    const SDL_Rect where{area.x, area.y, overlay_.width * times, overlay_.height * times};
    SDL_RenderCopy(renderer_, overlay_texture_, nullptr, &where);
  }
  SDL_RenderPresent(renderer_);
  ++stats_.presents;
  needs_present_ = false;
}

}  // namespace host
