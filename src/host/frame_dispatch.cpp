#include "host/frame_dispatch.h"

namespace host {

FrameDispatch::FrameDispatch(pc::Machine& machine, StopSwitch& stop,
                             const std::vector<std::uint64_t>& key_frames,
                             std::optional<std::uint64_t> stop_at_frame)
    : machine_(machine),
      stop_(stop),
      key_frames_(key_frames.begin(), key_frames.end()),
      stop_at_frame_(stop_at_frame) {}

void FrameDispatch::FrameBegins(std::uint64_t number, pc::Nanos time) {
  if (stop_.unwinding()) return;
  if (stop_at_frame_ && number >= *stop_at_frame_) stop_.Request(StopReason::kFrameLimit);
  stop_.ThrowIfRequested();
  ++frames_begun_;
  for (std::size_t n = key_frames_.count(number); n > 0; --n) {
    machine_.bios().PushKey(kScriptedKeyScan, kScriptedKeyAscii);
  }
  for (pc::FrameSink* sink : sinks_) sink->FrameBegins(number, time);
}

void FrameDispatch::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  if (stop_.unwinding()) return;
  ++frames_done_;
  for (pc::FrameSink* sink : sinks_) sink->FrameDone(record, rgb);
}

}  // namespace host
