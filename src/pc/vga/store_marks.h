// Where video memory was written, in stretches of 64 plane offsets. Every store marks its stretch
// as it lands (one byte store, the chained shortcut's included), and the display asks of the
// stretches a scan line fetches when they were last written, in its own count of lines drawn
// (moments): a line whose pixel groups were fetched at a moment after that needs no fetching
// and comparing again to know they stand. A mark is turned into the moment it was first seen
// at, so that every line that reads a stretch learns of a store into it, however many there are.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

class StoreMarks {
 public:
  static constexpr int kStretchShift = Memory::ChainedVideoStores::kMarkShift;
  static constexpr std::uint32_t kPlaneOffsets = 0x10000;
  static constexpr std::uint32_t kStretches = kPlaneOffsets >> kStretchShift;

  StoreMarks() { Reset(); }

  void Mark(std::uint32_t plane_offset) { marks_[(plane_offset & 0xFFFF) >> kStretchShift] = 1; }
  void MarkAll() { marks_.fill(1); }
  // For the address space's shortcut, which marks its chained stores itself.
  std::uint8_t* marks() { return marks_.data(); }

  // Whether a store landed in `count` plane offsets from `first` (wrapping at 64K) that no one
  // has asked about yet.
  bool Marked(std::uint32_t first, std::uint32_t count) const {
    bool marked = false;
    ForEachStretch(first, count, [&](std::uint32_t s) { marked |= marks_[s] != 0; });
    return marked;
  }

  // The latest moment at which a store into `count` plane offsets from `first` was seen, a store
  // not seen before counting as seen `now`; 0 for none since the last reset.
  std::uint32_t LastWritten(std::uint32_t first, std::uint32_t count, std::uint32_t now) {
    std::uint32_t latest = 0;
    ForEachStretch(first, count, [&](std::uint32_t s) {
      if (marks_[s] != 0) {
        marks_[s] = 0;
        seen_at_[s] = now;
      }
      latest = std::max(latest, seen_at_[s]);
    });
    return latest;
  }

  // Forgets every moment: each stretch counts as written when it is next asked about.
  void Reset() {
    marks_.fill(1);
    seen_at_.fill(0);
  }

 private:
  template <typename Visit>
  static void ForEachStretch(std::uint32_t first, std::uint32_t count, Visit visit) {
    if (count == 0) return;
    const std::uint32_t from = (first & 0xFFFF) >> kStretchShift;
    const std::uint32_t last =
        ((first & 0xFFFF) + std::min(count, kPlaneOffsets) - 1) >> kStretchShift;
    for (std::uint32_t s = from; s <= last; ++s) visit(s & (kStretches - 1));
  }

  std::array<std::uint8_t, kStretches> marks_;
  std::array<std::uint32_t, kStretches> seen_at_;
};

}  // namespace pc
