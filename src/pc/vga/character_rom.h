// The character set of the video BIOS: 256 glyphs of 8 x 16 dots in code page 437, made by
// tools/vga_font from Terminus Bold. Glyph c is bytes 16c..16c+15, one a scan line from the top,
// the leftmost dot in bit 7.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

inline constexpr int kGlyphLines = 16;

std::span<const std::uint8_t> Cp437Font8x16();

}  // namespace pc
