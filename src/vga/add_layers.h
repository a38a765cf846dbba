// The plasma's three-layer sum: two windows into one picture and a fixed mask, added four pixels
// at a time and written straight to the mode 13h screen.
#pragma once

#include <cstdint>

#include "pc/program_face.h"

namespace vga {

// Offsets past this point start again at 0: with four bytes read per step it keeps every read
// inside the layer's 64000 bytes.
inline constexpr std::uint16_t kLayerWrapOffset = 63996;

// Where pixel (x, y) of a 320-pixel-wide layer lies, modulo 64 KB as a 16-bit offset register
// holds it.
constexpr std::uint16_t LayerOffset(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>(y * 320 + x);
}

// Writes all 64000 screen bytes as P(x1, y1 ...) + P(x2, y2 ...) + Q(0 ...), each layer read from
// its start offset on and wrapping at kLayerWrapOffset. Both start offsets must lie below
// kLayerWrapOffset, and no byte sum may exceed 255, or it carries into the next pixel.
void AddLayers(pc::ProgramFace& face, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
               std::uint16_t y2, pc::FarPtr p, pc::FarPtr q);

}  // namespace vga
