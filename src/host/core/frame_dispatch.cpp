/*
 * Passes display frames on to the sinks and carries out the script's key presses, frame limit and
 * start point. A frame's begin first handles stops, then keys, then the scene timeline, and only
 * then the start check and the sinks. Once started_ is set it stays set, even if the scene changes
 * again.
 */
#include "host/core/frame_dispatch.h"

namespace host {

FrameDispatch::FrameDispatch(pc::Machine& machine, StopSwitch& stop, SceneTimeline& scenes,
                             RunScript script, std::function<void(pc::Nanos)> started,
                             std::function<void()> stop_point)
    : machine_(machine),
      stop_(stop),
      scenes_(scenes),
      key_frames_(script.key_frames.begin(), script.key_frames.end()),
      stop_at_frame_(script.stop_at_frame),
      start_at_(std::move(script.start_at)),
      on_start_(std::move(started)),
      stop_point_(std::move(stop_point)) {}

bool FrameDispatch::StartsWith(std::uint64_t number) const {
  if (!start_at_) return true;
  if (start_at_->scene.empty()) return number >= start_at_->frame;
  // Needs the timeline to have heard of this frame already, which is why FrameBegins tells it
  // first.
  return scenes_.current() == start_at_->scene;
}

void FrameDispatch::FrameBegins(std::uint64_t number, pc::Nanos time) {
  if (stop_.leaving()) return;
  if (stop_at_frame_ && number >= *stop_at_frame_) stop_.Request(StopReason::kFrameLimit);
  stop_point_();
  // Asked again, since the stop may have come from the limit or from stop_point_ just above.
  if (stop_.leaving()) return;
  ++frames_begun_;
  // A frame listed twice in the script gets two key presses.
  for (std::size_t n = key_frames_.count(number); n > 0; --n) {
    machine_.bios().PushKey(kScriptedKeyScan, kScriptedKeyAscii);
  }
  scenes_.FrameBegins(number, time);
  if (!started_ && StartsWith(number)) {
    started_ = true;
    // Runs before the sinks are called, so a sink added in here gets this frame too.
    if (on_start_) on_start_(time);
  }
  if (!started_) return;
  for (pc::FrameSink* sink : sinks_) sink->FrameBegins(number, time);
}

// Asked after FrameBegins, so the start frame is already known to be passed on.
bool FrameDispatch::WantsPixels(std::uint64_t number) const {
  if (!started_) return false;
  for (const pc::FrameSink* sink : sinks_) {
    if (sink->WantsPixels(number)) return true;
  }
  return false;
}

void FrameDispatch::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  // Sinks get the versioned call either way, here with no row versions.
  FrameDoneVersioned(record, rgb, {});
}

void FrameDispatch::FrameDoneVersioned(const pc::FrameRecord& record,
                                       std::span<const std::uint8_t> rgb,
                                       std::span<const std::uint32_t> row_versions) {
  if (stop_.leaving()) return;
  // Counted before the start check, so frames ahead of the start point count too.
  ++frames_done_;
  if (!started_) return;
  for (pc::FrameSink* sink : sinks_) sink->FrameDoneVersioned(record, rgb, row_versions);
}

}  // namespace host
