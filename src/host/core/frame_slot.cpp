#include "host/core/frame_slot.h"

#include <algorithm>

namespace host {

FrameSlot::FrameSlot() {
  for (Held& h : frames_) h.frame.rgb.reserve(pc::FrameSink::kMaxRgbBytes);
}

void FrameSlot::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  // The scene is read here, on the machine's thread, where it is being written.
  std::string scene(scenes_ ? scenes_->current() : std::string_view{});
  std::lock_guard lock(mutex_);
  Held& oldest =
      *std::min_element(frames_.begin(), frames_.end(),
                        [](const Held& a, const Held& b) { return a.serial < b.serial; });
  oldest.serial = next_serial_++;
  oldest.time = record.time;
  oldest.frame.number = record.number;
  oldest.frame.time = record.time;
  oldest.frame.scene = std::move(scene);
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
  passed_over_ += best->serial - taken_serial_ - 1;
  taken_serial_ = best->serial;
  frame.number = best->frame.number;
  frame.time = best->frame.time;
  frame.scene = best->frame.scene;
  frame.width = best->frame.width;
  frame.height = best->frame.height;
  frame.rgb.assign(best->frame.rgb.begin(), best->frame.rgb.end());
  return true;
}

bool FrameSlot::HoldsFrameAfter(pc::Nanos presented_time) {
  std::lock_guard lock(mutex_);
  return std::any_of(frames_.begin(), frames_.end(), [&](const Held& h) {
    return h.serial > taken_serial_ && h.time > presented_time;
  });
}

void FrameSlot::Clear() {
  std::lock_guard lock(mutex_);
  for (Held& h : frames_) h.serial = 0;
  taken_serial_ = next_serial_ - 1;
}

std::uint64_t FrameSlot::frames_passed_over() {
  std::lock_guard lock(mutex_);
  return passed_over_;
}

}  // namespace host
