// The page's side of the viewer: each run the viewer makes is shown on the canvas and heard
// through the worklet; the page's keys and controls go to the viewer or to the PC, as the window's
// do; the beam view's marks go over the picture (B); a machine too slow for the run's pace gets
// fewer pictures to draw.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/core/frame_slot.h"
#include "host/core/presentation.h"
#include "host/core/viewer.h"
#include "web/canvas_picture.h"
#include "web/live_beam_view.h"
#include "web/page_sound.h"
#include "web/play_speed.h"
#include "web/thinned_frames.h"

namespace web {

// What a key did that the page itself carries out (the rest the viewer or the PC took).
enum class PageCommand : int { kNone = 0, kLeaveFullscreen, kFullscreen, kOverlay, kStill };

class PageViewer : private host::ViewerFrontEnd {
 public:
  // `sound`: null for a page without sound, whose pace the wall clock then sets.
  PageViewer(host::RunSettings settings, PageSound* sound);

  // Runs the machine as far as the clock allows and brings the picture up to date at width x
  // height. On the way to a jump's landing, which the page cannot see, it runs for up to
  // `budget_ms` of the page's time. False once the run is over.
  bool Advance(int width, int height, double budget_ms);
  PageCommand Key(const host::KeyPress& press);
  // The page's controls: the viewer's commands, the beam view's marks, a point on the timeline.
  void Command(host::ViewerCommand command);
  void JumpToFrame(std::uint64_t frame);

  const CanvasPicture& picture() const { return picture_; }
  const host::ShownFrame& shown() const { return picture_.frame(); }
  host::Viewer& viewer() { return *viewer_; }
  const host::RunSettings& settings() const { return settings_; }
  const PlaySpeed& speed() const { return speed_; }
  // On the way to where a jump (or the start point) lands, unseen.
  bool seeking() const { return !over_ && !viewer_->run().started(); }
  bool beam_view() const { return beam_view_; }
  // While the beam view's marks are over the picture: the line the machine's beam is on, and the
  // routine of the intro whose mark on that picture lies nearest to it, as the window names it.
  struct BeamNow {
    int line = 0;
    std::string routine;
  };
  std::optional<BeamNow> beam_now();
  bool over() const { return over_; }

 private:
  void Connect(host::Run& run) override;
  void Dropped() override;
  void RunStarted(pc::Machine& machine, pc::Nanos time) override;
  void ToggleBeamView();
  const LiveBeamView::Shot* ShownBeam() const;

  host::RunSettings settings_;
  PageSound* sound_;
  host::WallClockPresentation wall_clock_;
  host::Presentation* presentation_;
  host::StopSwitch stop_;
  host::FrameSlot frames_;
  ThinnedFrames thinned_{frames_};
  CanvasPicture picture_;
  LiveBeamView live_beam_;
  bool beam_view_ = false;
  PlaySpeed speed_;
  std::unique_ptr<host::Viewer> viewer_;
  bool over_ = false;
};

}  // namespace web
