// A frame's RGB bytes as a byte a pixel and the colours they stand for: the machine's frames
// come from a DAC of 256 entries, so a still at their own size needs no more than a palette PNG.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

class FramePalette {
 public:
  // `rgb` holds rows of `width` pixels. False, with nothing kept, for a picture of more than 256
  // colours.
  bool Index(std::span<const std::uint8_t> rgb, int width);

  std::span<const std::uint8_t> indices() const { return indices_; }
  // Three bytes (R, G, B) for each colour, in the order the picture first shows them.
  std::span<const std::uint8_t> palette() const { return palette_; }

 private:
  static constexpr std::size_t kSlots = 1024;  // a power of two, four times the colours at most
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  bool IndexRow(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* indices);

  std::vector<std::uint8_t> indices_;
  std::vector<std::uint8_t> palette_;
  std::array<std::uint32_t, kSlots> colours_;
  std::array<std::uint8_t, kSlots> slot_index_;
};

}  // namespace host
