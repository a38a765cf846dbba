// The frames on their way to the canvas: every one of them, or, on a machine too slow for the
// run's pace, one in `every`, so that the display draws only those and the machine keeps the time
// for its sound.
#pragma once

#include "host/core/frame_slot.h"
#include "pc/vga/vga.h"

namespace web {

class ThinnedFrames : public pc::FrameSink {
 public:
  explicit ThinnedFrames(host::FrameSlot& slot) : slot_(slot) {}

  void SetEvery(int every) { every_ = every; }

  bool WantsPixels(std::uint64_t number) const override { return Wanted(number); }
  // Another sink (the beam view) may have had the frame drawn all the same.
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    if (Wanted(record.number) && !rgb.empty()) slot_.FrameDone(record, rgb);
  }

 private:
  bool Wanted(std::uint64_t number) const { return number % every_ == 0; }

  host::FrameSlot& slot_;
  int every_ = 1;
};

}  // namespace web
