// The page's side of the viewer: each run the viewer makes is shown on the canvas and heard
// through the worklet; the page's keys go to the viewer or to the PC, as the window's do.
#pragma once

#include <memory>

#include "host/core/frame_slot.h"
#include "host/core/presentation.h"
#include "host/core/viewer.h"
#include "web/canvas_picture.h"
#include "web/page_sound.h"

namespace web {

// What a key did that the page itself carries out (the rest the viewer or the PC took).
enum class PageCommand : int { kNone = 0, kLeaveFullscreen, kFullscreen, kOverlay, kStill };

class PageViewer : private host::ViewerFrontEnd {
 public:
  // `sound`: null for a page without sound, whose pace the wall clock then sets.
  PageViewer(std::optional<host::StartPoint> start, PageSound* sound);

  // Runs the machine as far as the clock allows and brings the picture up to date at width x
  // height. False once the run is over.
  bool Advance(int width, int height);
  PageCommand Key(const host::KeyPress& press);

  const CanvasPicture& picture() const { return picture_; }
  const host::ShownFrame& shown() const { return picture_.frame(); }
  host::Viewer& viewer() { return *viewer_; }
  host::Presentation& presentation() { return *presentation_; }

 private:
  void Connect(host::Run& run) override;
  void Dropped() override;
  void RunStarted(pc::Machine& machine, pc::Nanos time) override;

  PageSound* sound_;
  host::WallClockPresentation wall_clock_;
  host::Presentation* presentation_;
  host::StopSwitch stop_;
  host::FrameSlot frames_;
  CanvasPicture picture_;
  std::unique_ptr<host::Viewer> viewer_;
  bool over_ = false;
};

}  // namespace web
