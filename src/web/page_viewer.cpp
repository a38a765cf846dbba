#include "web/page_viewer.h"

#include "driver/intro.h"
#include "host/core/pc_keys.h"
#include "web/fiber_context.h"

namespace web {

PageViewer::PageViewer(std::optional<host::StartPoint> start, PageSound* sound)
    : sound_(sound), presentation_(sound ? static_cast<host::Presentation*>(sound) : &wall_clock_) {
  // No sink for the program's text: the end screen is on the canvas, and the page has no console
  // of its own for it.
  host::RunSettings settings;
  settings.script.start_at = std::move(start);
  settings.hold_last_screen_for_a_key = true;
  viewer_ = std::make_unique<host::Viewer>(
      settings, [] { return std::make_unique<intro::Intro>(); }, &FiberContext::Make, stop_,
      *presentation_, sound ? &sound->buffer() : nullptr,
      static_cast<host::ViewerFrontEnd&>(*this));
}

bool PageViewer::Advance(int width, int height) {
  if (sound_) sound_->Pump();
  if (!over_) over_ = !viewer_->Advance();
  if (sound_) sound_->Pump();
  picture_.Update(frames_, presentation_->Now(), width, height);
  return !over_;
}

PageCommand PageViewer::Key(const host::KeyPress& press) {
  const auto command = host::ViewerCommandFor(press, viewer_->paused());
  if (!command) {
    if (const auto key = host::PcKeyFor(press)) viewer_->TypeKey(*key);
    return PageCommand::kNone;
  }
  switch (*command) {
    case host::ViewerCommand::kQuit:
      return PageCommand::kLeaveFullscreen;
    case host::ViewerCommand::kFullscreen:
      return PageCommand::kFullscreen;
    case host::ViewerCommand::kOverlay:
      return PageCommand::kOverlay;
    case host::ViewerCommand::kStill:
      return PageCommand::kStill;
    case host::ViewerCommand::kBeamView:
      return PageCommand::kNone;  // the marks are the window's
    default:
      viewer_->Command(*command, {shown().number, shown().time});
      over_ = false;
      return PageCommand::kNone;
  }
}

void PageViewer::Connect(host::Run& run) {
  frames_.WatchScenes(&run.scenes());
  run.frames().Add(&frames_);
  if (sound_) run.audio().Add(sound_);
}

void PageViewer::Dropped() {
  frames_.Clear();
  if (sound_) sound_->Flush();
}

void PageViewer::RunStarted(pc::Machine&, pc::Nanos time) {
  presentation_->Rebase(time);
}

}  // namespace web
