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
  bool operator==(const BeamTiming&) const = default;
};

BeamTiming TimingOf(const MiscOutput& misc, const SequencerRegisters& seq,
                    const CrtcRegisters& crtc);

// A point in time kept exactly in dot clocks: whole nanoseconds plus a remainder in units of
// 1 / dot_clock_hz of a nanosecond, so that lines of a non-integral length never drift.
class BeamClock {
 public:
  // A span of dots at the current dot clock, divided once so that stepping by it is additions.
  struct Span {
    Nanos ns = 0;
    std::uint64_t remainder = 0;
  };
  Span SpanOf(int dots) const;

  // The first nanosecond at or after the point.
  Nanos due() const { return ns_ + (remainder_ != 0); }
  // The first nanosecond at or after the point plus `span`.
  Nanos DueAfter(const Span& span) const {
    const std::uint64_t r = remainder_ + span.remainder;
    const bool carry = r >= hz_;
    const std::uint64_t fraction = carry ? r - hz_ : r;
    return ns_ + span.ns + carry + (fraction != 0);
  }
  void Advance(const Span& span) {
    ns_ += span.ns;
    remainder_ += span.remainder;
    if (remainder_ >= hz_) {
      remainder_ -= hz_;
      ++ns_;
    }
  }
  // As `times` Advance(span) in a row.
  void Advance(const Span& span, std::uint64_t times) {
    const std::uint64_t remainder = remainder_ + span.remainder * times;
    ns_ += span.ns * times + remainder / hz_;
    remainder_ = remainder % hz_;
  }
  // Switches to another dot clock, keeping the point in time.
  void SetDotClock(std::uint64_t hz);

  // Whole dots from the point to `time`, rounded down: negative for a time before the point.
  std::int64_t DotsUntil(Nanos time) const;
  // The first nanosecond at or after the point plus `dots` dots.
  Nanos DueAfterDots(std::uint64_t dots) const;

 private:
  Nanos ns_ = 0;
  std::uint64_t remainder_ = 0;
  std::uint64_t hz_ = kDotClock25MHz;
};

}  // namespace pc
