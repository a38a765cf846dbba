#include "web/page_viewer.h"

#include <emscripten.h>

#include "driver/intro.h"
#include "host/core/pc_keys.h"
#include "web/fiber_context.h"

namespace web {

namespace {
// The machine's lead over what is heard, behind the real world: the worklet's longer queue and
// then some, within the frames the frame slot holds of one frame in two (16 frames, 228 ms).
constexpr pc::Nanos kBehindLeadNs = 180'000'000;
}  // namespace

PageViewer::PageViewer(host::RunSettings settings, PageSound* sound)
    : settings_(std::move(settings)),
      sound_(sound),
      presentation_(sound ? static_cast<host::Presentation*>(sound) : &wall_clock_) {
  viewer_ = std::make_unique<host::Viewer>(
      settings_, [] { return std::make_unique<intro::Intro>(); }, &FiberContext::Make, stop_,
      *presentation_, sound ? &sound->buffer() : nullptr,
      static_cast<host::ViewerFrontEnd&>(*this));
}

bool PageViewer::Advance(int width, int height, double budget_ms) {
  const double began_ms = emscripten_get_now();
  if (sound_) sound_->Pump();
  if (!over_) {
    // Unseen, each of the viewer's steps is one slice of machine time; as many go as the
    // budget holds.
    do {
      over_ = !viewer_->Advance();
    } while (seeking() && emscripten_get_now() - began_ms < budget_ms);
  }
  if (sound_) sound_->Pump();
  const pc::Nanos presented = presentation_->Now();
  picture_.Take(frames_, presented);
  const LiveBeamView::Shot* beam = ShownBeam();
  picture_.Draw(width, height, beam ? &beam->picture : nullptr, beam ? beam->serial : 0);
  const bool playing = !seeking() && !over_ && !viewer_->paused();
  speed_.Sample(emscripten_get_now(), picture_.serial(), shown().time, playing);
  // Behind the real world, the sound comes first: fewer pictures, and more of it in hand.
  thinned_.SetEvery(speed_.picture_every());
  viewer_->SetLead(speed_.behind() ? kBehindLeadNs : host::kLeadNs);
  if (sound_) sound_->SetLongQueue(speed_.behind());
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
    default:
      Command(*command);
      return PageCommand::kNone;
  }
}

void PageViewer::Command(host::ViewerCommand command) {
  if (command == host::ViewerCommand::kBeamView) {
    ToggleBeamView();
    return;
  }
  viewer_->Command(command, {shown().number, shown().time});
  over_ = false;
}

void PageViewer::JumpToFrame(std::uint64_t frame) {
  viewer_->JumpToFrame(frame);
  over_ = false;
}

void PageViewer::ToggleBeamView() {
  beam_view_ = !beam_view_;
  if (beam_view_) {
    live_beam_.Watch(viewer_->run());
  } else {
    live_beam_.StopWatching(viewer_->run());
  }
}

void PageViewer::Connect(host::Run& run) {
  if (beam_view_) live_beam_.Watch(run);
  frames_.WatchScenes(&run.scenes());
  run.frames().Add(&thinned_);
  if (sound_) run.audio().Add(sound_);
}

void PageViewer::Dropped() {
  live_beam_.Forget();
  frames_.Clear();
  if (sound_) sound_->Flush();
}

void PageViewer::RunStarted(pc::Machine&, pc::Nanos time) {
  presentation_->Rebase(time);
}

const LiveBeamView::Shot* PageViewer::ShownBeam() const {
  return beam_view_ && picture_.has_frame() ? live_beam_.PictureFor(shown().number) : nullptr;
}

std::optional<PageViewer::BeamNow> PageViewer::beam_now() {
  const LiveBeamView::Shot* beam = ShownBeam();
  if (!beam) return std::nullopt;
  pc::Machine& machine = viewer_->run().machine();
  const int line = machine.vga().BeamAt(machine.clock().now()).line;
  return BeamNow{line, beam->routines.Near(line)};
}

}  // namespace web
