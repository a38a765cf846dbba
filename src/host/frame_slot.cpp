#include "host/frame_slot.h"

#include <algorithm>

namespace host {

FrameSlot::FrameSlot() {
  for (Held& h : frames_) h.rgb.resize(pc::FrameSink::kRgbBytes);
}

void FrameSlot::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  std::lock_guard lock(mutex_);
  Held& oldest =
      *std::min_element(frames_.begin(), frames_.end(),
                        [](const Held& a, const Held& b) { return a.serial < b.serial; });
  oldest.serial = next_serial_++;
  oldest.time = record.time;
  std::copy(rgb.begin(), rgb.end(), oldest.rgb.begin());
}

bool FrameSlot::TakeDue(pc::Nanos presented_time, std::vector<std::uint8_t>& rgb) {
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
  rgb.assign(best->rgb.begin(), best->rgb.end());
  return true;
}

}  // namespace host
