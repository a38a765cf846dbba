#include "host/recordings/frame_palette.h"

#include <cstring>

namespace host {

// The double scan shows every graphics row twice, so a row the same as the one above takes that
// one's indices whole.
bool FramePalette::Index(std::span<const std::uint8_t> rgb, int width) {
  colours_.fill(kEmpty);
  palette_.clear();
  const auto row_pixels = static_cast<std::size_t>(width);
  const std::size_t row_bytes = 3 * row_pixels;
  const std::size_t rows = row_bytes == 0 ? 0 : rgb.size() / row_bytes;
  indices_.resize(rows * row_pixels);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = rgb.data() + y * row_bytes;
    std::uint8_t* indices = indices_.data() + y * row_pixels;
    if (y > 0 && std::memcmp(row, row - row_bytes, row_bytes) == 0) {
      std::memcpy(indices, indices - row_pixels, row_pixels);
    } else if (!IndexRow(row, row_pixels, indices)) {
      indices_.clear();
      palette_.clear();
      return false;
    }
  }
  return true;
}

// Every pixel goes to the table: a colour already there is found at the first slot it tries,
// a branch the processor guesses right, where the colour of the pixel before, in the plasma or
// the rotozoom, is as often not its own as it is.
bool FramePalette::IndexRow(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* indices) {
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* px = rgb + 3 * p;
    const std::uint32_t colour = std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
    std::size_t slot = (colour * 0x9E3779B1u) >> 22 & (kSlots - 1);
    while (colours_[slot] != colour && colours_[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
    if (colours_[slot] == kEmpty) [[unlikely]] {
      if (palette_.size() == 3 * 256) return false;
      colours_[slot] = colour;
      slot_index_[slot] = static_cast<std::uint8_t>(palette_.size() / 3);
      palette_.insert(palette_.end(), px, px + 3);
    }
    indices[p] = slot_index_[slot];
  }
  return true;
}

}  // namespace host
