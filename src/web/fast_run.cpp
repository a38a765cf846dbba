#include "web/fast_run.h"

#include "driver/intro.h"
#include "web/fiber_context.h"

namespace web {

FastRun::FastRun(std::optional<std::uint64_t> still_frame) : still_frame_(still_frame) {
  stepped_ = std::make_unique<host::SteppedRun>(
      host::RunSettings{}, [] { return std::make_unique<intro::Intro>(); }, &FiberContext::Make,
      stop_, static_cast<host::RunListener&>(*this));
  host::Run& run = stepped_->run();
  run.frames().Add(&hashes_);
  run.frames().Add(this);
  run.audio().Add(&hashes_);
}

bool FastRun::RunFor(pc::Nanos slice) {
  const bool going = stepped_->RunUntil(stepped_->run().machine().clock().now() + slice);
  if (stepped_->failure()) std::rethrow_exception(stepped_->failure());
  return going;
}

// The recordings end where the program does, with the frame that shows all it left on screen.
void FastRun::ProgramEnded(pc::Machine&) {
  host::Run& run = stepped_->run();
  run.frames().Remove(&hashes_);
  run.audio().Remove(&hashes_);
}

void FastRun::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  if (record.number != still_frame_ || rgb.empty()) return;
  still_.emplace();
  still_->number = record.number;
  still_->time = record.time;
  still_->width = record.width;
  still_->height = record.height;
  still_->rgb.assign(rgb.begin(), rgb.end());
}

}  // namespace web
