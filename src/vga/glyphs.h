// The scroller's font lives in video memory, in the right half of the 640-pixel layout; a
// character is drawn by copying its 32 x 32 cell with the latches, four pixels per byte moved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/program_face.h"

namespace vga {

inline constexpr std::uint16_t kGlyphPixels = 32;

// Top-left corner of a glyph's cell, in layout pixels.
struct GlyphCell {
  std::uint16_t x;
  std::uint16_t y;
  constexpr bool operator==(const GlyphCell&) const = default;
};

struct GlyphEntry {
  std::uint8_t code;
  GlyphCell cell;
};

// The font picture sits at column 320; its grid is 10 cells across and 6 down. The blank and
// "[" share a cell with no art, which is what makes the blank clear its place.
inline constexpr std::array<GlyphEntry, 55> kGlyphMap = {{
    {0x21, {352, 0}},   {0x22, {384, 0}},   {0x2A, {416, 0}},   {0x5F, {448, 0}},
    {0x2B, {480, 0}},   {0x23, {512, 0}},   {0x60, {544, 0}},   {0x28, {576, 0}},
    {0x29, {608, 0}},   {0x20, {320, 32}},  {0x5B, {320, 32}},  {0x5D, {352, 32}},
    {0x2C, {384, 32}},  {0x2D, {416, 32}},  {0x2E, {448, 32}},  {0x26, {480, 32}},
    {0x30, {512, 32}},  {0x31, {544, 32}},  {0x32, {576, 32}},  {0x33, {608, 32}},
    {0x34, {320, 64}},  {0x35, {352, 64}},  {0x36, {384, 64}},  {0x37, {416, 64}},
    {0x38, {448, 64}},  {0x39, {480, 64}},  {0x3A, {512, 64}},  {0x3B, {544, 64}},
    {0x3F, {352, 96}},  {0x41, {416, 96}},  {0x42, {448, 96}},  {0x43, {480, 96}},
    {0x44, {512, 96}},  {0x45, {544, 96}},  {0x46, {576, 96}},  {0x47, {608, 96}},
    {0x48, {320, 128}}, {0x49, {352, 128}}, {0x4A, {384, 128}}, {0x4B, {416, 128}},
    {0x4C, {448, 128}}, {0x4D, {480, 128}}, {0x4E, {512, 128}}, {0x4F, {544, 128}},
    {0x50, {576, 128}}, {0x51, {608, 128}}, {0x52, {320, 160}}, {0x53, {352, 160}},
    {0x54, {384, 160}}, {0x55, {416, 160}}, {0x56, {448, 160}}, {0x57, {480, 160}},
    {0x58, {512, 160}}, {0x59, {544, 160}}, {0x5A, {576, 160}},
}};

std::optional<GlyphCell> FindGlyph(std::uint8_t code);

// Both need the latch write mode in force (LatchCopyOn) for the bytes moved to carry all four
// planes.
void CopyBlock(pc::ProgramFace& face, std::uint16_t src_x, std::uint16_t src_y, std::uint16_t width,
               std::uint16_t height, std::uint16_t dst_x, std::uint16_t dst_y);
void DrawGlyph(pc::ProgramFace& face, std::uint16_t character, std::uint16_t dst_x,
               std::uint16_t dst_y);

}  // namespace vga
