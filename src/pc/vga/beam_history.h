// Where the beam is at any moment: the rasters the card has run since power-on (a new one begins
// whenever a register write changes the line length, the frame height or the dot clock), each
// from the line it began on, so that a time in the past or the near future maps to its frame,
// scan line and dot exactly as the card stepped through them.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/vga/beam_timing.h"

namespace pc {

// Scan lines count from the frame's first displayed line and dots from a line's first displayed
// dot, so blanking and retrace lie below and to the right of the picture.
struct BeamPosition {
  std::uint64_t frame = 0;
  int line = 0;
  int dot = 0;
  bool operator==(const BeamPosition&) const = default;
};

class BeamHistory {
 public:
  // Enough for every mode change of a run; a program that changes the raster on every line only
  // loses the oldest ones, which a time that far back then maps through.
  static constexpr std::size_t kKeptRasters = 64;

  bool empty() const { return rasters_.empty(); }
  // From the line that starts at `start`, line `line` of frame `frame`, the beam runs by `timing`.
  void Retimed(const BeamClock& start, int line, std::uint64_t frame, const BeamTiming& timing);

  BeamPosition At(Nanos time) const;
  // The first nanosecond at which the beam is at `position` or past it, were the raster that
  // holds it to go on unchanged.
  Nanos When(const BeamPosition& position) const;

 private:
  struct Raster {
    BeamClock start;
    int line = 0;
    std::uint64_t frame = 0;
    BeamTiming timing;
  };
  // Lines from the raster's first one to the start of `position`'s line (negative before it).
  static std::int64_t LinesTo(const Raster& raster, const BeamPosition& position);

  std::deque<Raster> rasters_;
};

}  // namespace pc
