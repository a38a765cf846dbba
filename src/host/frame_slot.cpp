#include "host/frame_slot.h"

#include <algorithm>

namespace host {

FrameSlot::FrameSlot() {
  for (Held& h : frames_) h.frame.rgb.reserve(pc::FrameSink::kMaxRgbBytes);
}

void FrameSlot::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  std::lock_guard lock(mutex_);
  Held& oldest =
      *std::min_element(frames_.begin(), frames_.end(),
                        [](const Held& a, const Held& b) { return a.serial < b.serial; });
  oldest.serial = next_serial_++;
  oldest.time = record.time;
  oldest.frame.width = record.width;
  oldest.frame.height = record.height;
  oldest.frame.rgb.assign(rgb.begin(), rgb.end());
}

bool FrameSlot::TakeDue(pc::Nanos presented_time, ShownFrame& frame) {
  std::lock_guard lock(mutex_);
  const Held* best = nullptr;
  for (const Held& h : frames_) {
    if (h.serial > taken_serial_ && h.time <= presented_time &&
        (best == nullptr || h.serial > best->serial)) {
      best = &h;
    }
  }
  if (best == nullptr) return false;
  taken_serial_ = best->serial;
  frame.width = best->frame.width;
  frame.height = best->frame.height;
  frame.rgb.assign(best->frame.rgb.begin(), best->frame.rgb.end());
  return true;
}

}  // namespace host
