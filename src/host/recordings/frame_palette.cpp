#include "host/recordings/frame_palette.h"

namespace host {

// Most neighbours share their colour (flat areas, the double scan's repeats), so the colour of
// the pixel before is tried first and the table only for a change.
bool FramePalette::Index(std::span<const std::uint8_t> rgb) {
  colours_.fill(kEmpty);
  palette_.clear();
  const std::size_t pixels = rgb.size() / 3;
  indices_.resize(pixels);
  std::uint32_t last = kEmpty;
  std::uint8_t last_index = 0;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* px = rgb.data() + 3 * p;
    const std::uint32_t colour = std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
    if (colour != last) {
      std::size_t slot = (colour * 0x9E3779B1u) >> 22 & (kSlots - 1);
      while (colours_[slot] != colour && colours_[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
      if (colours_[slot] == kEmpty) {
        if (palette_.size() == 3 * 256) {
          indices_.clear();
          palette_.clear();
          return false;
        }
        colours_[slot] = colour;
        slot_index_[slot] = static_cast<std::uint8_t>(palette_.size() / 3);
        palette_.insert(palette_.end(), px, px + 3);
      }
      last = colour;
      last_index = slot_index_[slot];
    }
    indices_[p] = last_index;
  }
  return true;
}

}  // namespace host
