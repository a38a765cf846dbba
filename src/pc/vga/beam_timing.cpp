#include "pc/vga/beam_timing.h"

#include <algorithm>

namespace pc {

namespace {
__extension__ typedef __int128 Int128;
}  // namespace

BeamTiming TimingOf(const MiscOutput& misc, const SequencerRegisters& seq,
                    const CrtcRegisters& crtc) {
  BeamTiming t;
  const int dots_per_char = seq.dots_per_char();
  t.dot_clock_hz = misc.dot_clock_hz();
  t.dots_per_line = crtc.horizontal_total_chars() * dots_per_char;
  t.display_dots =
      std::min(crtc.display_end_chars(), crtc.horizontal_total_chars()) * dots_per_char;
  t.lines_per_frame = crtc.vertical_total_lines();
  t.display_lines = std::min(crtc.display_end_lines(), t.lines_per_frame);
  // Retrace runs from its start line until the line counter's low four bits match the end value.
  t.retrace_start_line = crtc.vertical_retrace_start();
  int length = (crtc.vertical_retrace_end_low4() - t.retrace_start_line) & 0x0F;
  if (length == 0) length = 16;
  t.retrace_end_line = t.retrace_start_line + length;
  return t;
}

BeamClock::Span BeamClock::SpanOf(int dots) const {
  const std::uint64_t total = std::uint64_t(dots) * kNanosPerSecond;
  return {total / hz_, total % hz_};
}

std::int64_t BeamClock::DotsUntil(Nanos time) const {
  // In units of 1 / hz_ of a nanosecond, the remainder's own unit, a dot lasts 10^9.
  const Int128 elapsed = (Int128{time} - Int128{ns_}) * Int128{hz_} - Int128{remainder_};
  const Int128 per_dot = kNanosPerSecond;
  const Int128 whole = elapsed / per_dot;
  return static_cast<std::int64_t>(elapsed % per_dot < 0 ? whole - 1 : whole);
}

Nanos BeamClock::DueAfterDots(std::uint64_t dots) const {
  const Uint128 total = static_cast<Uint128>(dots) * kNanosPerSecond + remainder_;
  return ns_ + static_cast<Nanos>((total + hz_ - 1) / hz_);
}

void BeamClock::SetDotClock(std::uint64_t hz) {
  if (hz == hz_) return;
  remainder_ = static_cast<std::uint64_t>(static_cast<Uint128>(remainder_) * hz / hz_);
  hz_ = hz;
}

}  // namespace pc
