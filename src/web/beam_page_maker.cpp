#include "web/beam_page_maker.h"

#include <emscripten.h>

#include "driver/intro.h"
#include "host/core/beam_view/beam_view_page.h"
#include "web/canvas_png.h"
#include "web/fiber_context.h"

namespace web {

namespace {
// The slice of machine time between two looks at the page's clock.
constexpr pc::Nanos kSliceNs = 250'000'000;
}  // namespace

BeamPageMaker::BeamPageMaker(host::RunSettings settings, std::uint64_t frame)
    : frame_(frame),
      collector_([this](std::uint64_t f) { return f == frame_; },
                 [this](host::FrameView& view) { Collected(view); }) {
  settings.script.start_at.reset();
  stepped_ = std::make_unique<host::SteppedRun>(
      settings, [] { return std::make_unique<intro::Intro>(); }, &FiberContext::Make, stop_,
      static_cast<host::RunListener&>(*this));
  host::Run& run = stepped_->run();
  run.machine().dos().SetStandardOutput([](std::span<const std::uint8_t>) {});
  collector_.WatchScenes(&run.scenes());
  collector_.Connect(run.machine());
  run.machine().SetIoTrace(&collector_);
  run.frames().Add(&collector_);
}

void BeamPageMaker::Advance(double budget_ms) {
  const double began_ms = emscripten_get_now();
  while (!done_ && emscripten_get_now() - began_ms < budget_ms) {
    if (!stepped_->RunUntil(stepped_->run().machine().clock().now() + kSliceNs)) done_ = true;
    machine_time_ = stepped_->run().machine().clock().now();
  }
  // The run is let go once it has given its frame: unwound at its next tick.
  if (done_) stepped_.reset();
}

void BeamPageMaker::Collected(host::FrameView& view) {
  if (view.number != frame_) return;
  page_ = host::BeamViewPage(view, {}, CanvasPng(view.width, view.height, view.rgb));
  done_ = true;
}

}  // namespace web
