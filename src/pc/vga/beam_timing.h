// The raster the CRTC describes: how long a scan line lasts, where on it the display ends, how
// many lines a frame has and which of them are displayed or in vertical retrace.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/vga/vga_registers.h"

namespace pc {

struct BeamTiming {
  std::uint64_t dot_clock_hz = kDotClock25MHz;
  int dots_per_line = 800;
  int display_dots = 640;
  int lines_per_frame = 449;
  int display_lines = 400;
  int retrace_start_line = 412;
  int retrace_end_line = 414;  // one past the last line of retrace

  bool InRetrace(int line) const { return line >= retrace_start_line && line < retrace_end_line; }
};

BeamTiming TimingOf(const MiscOutput& misc, const SequencerRegisters& seq,
                    const CrtcRegisters& crtc);

// A point in time kept exactly in dot clocks: whole nanoseconds plus a remainder in units of
// 1 / dot_clock_hz of a nanosecond, so that lines of a non-integral length never drift.
class BeamClock {
 public:
  // The first nanosecond at or after the point.
  Nanos due() const { return ns_ + (remainder_ != 0); }
  // The first nanosecond at or after the point plus `dots`.
  Nanos DueAfter(int dots) const;
  void Advance(int dots);
  // Switches to another dot clock, keeping the point in time.
  void SetDotClock(std::uint64_t hz);
  std::uint64_t dot_clock_hz() const { return hz_; }

 private:
  Nanos ns_ = 0;
  std::uint64_t remainder_ = 0;
  std::uint64_t hz_ = kDotClock25MHz;
};

}  // namespace pc
