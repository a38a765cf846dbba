// The window room (host/window/): the window, its display and window manager, the sound device
// and the program's thread, which together play a run at the pace of the real world.
//
// The window the intro plays in: the display's frames (320 x 400 in graphics, 720 x 400 in text)
// on a 4:3 screen, letterboxed. Each new frame is scaled once, by the same scaler the stills use,
// into a picture of the size it has on screen, which the renderer copies as it is; keys typed into
// it go to the machine, except the viewer's own.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/beam_view/beam_picture.h"
#include "host/core/frame_scaler.h"
#include "host/core/frame_slot.h"
#include "host/core/key_usage.h"
#include "host/core/overlay.h"
#include "host/core/pc_keys.h"
#include "host/core/presentation.h"
#include "host/core/text_picture.h"
#include "host/core/viewer.h"
#include "host/core/viewer_keys.h"

namespace host {

// Where the machine's beam is, and which routine of the intro made the latest beam picture's mark
// nearest to that line.
struct BeamNow {
  int line = 0;
  std::string routine;  // empty where no mark of the frame came from a line of the intro
};

// The run the window shows, driven from the window's loop.
class RunControl {
 public:
  virtual ~RunControl() = default;
  // Runs the machine as far as the presentation allows.
  virtual void Advance() = 0;
  // A command that is the run's business (pause, step, mute, jumps); the window keeps fullscreen,
  // the overlay, stills and the beam view's marks to itself.
  virtual void Command(ViewerCommand command, const ShownFrame& shown) = 0;
  virtual void TypeKey(PcKey key) = 0;
  virtual bool paused() const = 0;
  virtual bool muted() const = 0;
  virtual bool sound_device() const = 0;
  // While a jump goes to where it lands, unseen.
  virtual std::optional<JumpProgress> jump() = 0;
  // While the beam view is on (B): its latest frame, and a count that moves with each new one;
  // null while it is off.
  virtual const BeamPicture* beam_picture() const = 0;
  virtual std::uint64_t beam_pictures() const = 0;
  // While the beam view is on, between the machine's turns.
  virtual BeamNow beam_now() const = 0;
};

// What the window tells of its course, each on the window's thread.
struct WindowReports {
  // Once, before the first event is looked at.
  std::function<void()> opened;
  // With each frame put up, with the picture as it was put up.
  std::function<void(const ShownFrame&, const std::vector<std::uint8_t>&)> shown;
  // At the end of each turn of the loop.
  std::function<void(const WindowTurn&)> turned;
};

// How the window's loop ended.
enum class WindowEnd { kFinished, kClosed, kQuit, kDisplayLost };

// What the window counted, for --stats.
struct WindowStats {
  std::uint64_t frames_shown = 0;
  std::uint64_t frames_not_shown = 0;
  std::uint64_t frames_late = 0;
  std::uint64_t presents = 0;
};

class Window {
 public:
  // Null with the reason in `error` when there is no display to open it on. A window of `scale`
  // that the screen cannot hold opens smaller, and `note` says so in a line.
  static std::unique_ptr<Window> Open(bool fullscreen, int scale, std::string& error,
                                      std::string& note);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows frames as their time comes and passes keys on, until `finished` says so, the user
  // closes the window or quits, or the display goes away; tells `reports` of its course.
  WindowEnd Run(FrameSlot& frames, Presentation& presentation, RunControl& control,
                const std::function<bool()>& finished, const WindowReports& reports);

  const WindowStats& stats() const { return stats_; }
  bool fullscreen() const { return fullscreen_; }

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, int scale);
  // False once the window is closed or the user quits.
  bool HandleEvents(RunControl& control);
  bool HandleKey(const SDL_KeyboardEvent& key, RunControl& control);
  void SetFullscreen(bool on);
  void WriteStill();
  void ScalePicture(const BeamPicture* beam);
  void UpdateOverlay(RunControl& control, pc::Nanos presented);
  void UpdateTitle(const RunControl& control);
  void Show(const BeamPicture* beam);
  SDL_Rect ScreenArea() const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  int scale_;
  ShownFrame frame_;
  // The frame as it is on screen: scaled to the screen area, and uploaded once.
  std::unique_ptr<FrameScaler> scaler_;
  std::vector<std::uint8_t> picture_;
  std::vector<std::uint8_t> scaled_from_;  // the frame the picture was made of
  int scaled_width_ = 0;
  std::uint64_t beam_shown_ = 0;  // the beam view's picture on screen, by its count
  SDL_Texture* picture_texture_ = nullptr;
  bool picture_stale_ = true;
  bool needs_present_ = true;

  bool quit_ = false;
  std::string title_ = "LATCHWORK";
  bool fullscreen_ = false;
  SDL_Rect windowed_{};  // where the window was before it covered the screen by hand
  bool overlay_on_ = false;
  bool overlay_keys_ = true;           // the keys are listed until the overlay is first put away
  std::uint64_t jump_seen_since_ = 0;  // wall time a jump under way was first seen, 0 if none
  bool jump_said_ = false;
  SDL_Texture* overlay_texture_ = nullptr;
  std::vector<std::string> overlay_lines_;
  std::string beam_routine_;  // what the overlay names for the beam's line
  TextPicture overlay_;
  // The overlay's speeds, measured over about a second.
  std::uint64_t speed_frames_ = 0;
  pc::Nanos speed_machine_start_ = 0;
  std::uint64_t speed_wall_start_ = 0;
  double shown_per_second_ = 0;
  double speed_ = 0;

  WindowStats stats_;
};

}  // namespace host
