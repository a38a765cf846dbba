#include "vga/glyphs.h"

#include "vga/unchained.h"
#include "vga/vga_layer.h"

namespace vga {

namespace {

constexpr std::uint32_t kWindow = std::uint32_t{kScreenSegment} << 4;

// The map turned around once, so a character costs one table look-up.
struct CodeTable {
  std::array<bool, 256> present{};
  std::array<GlyphCell, 256> cell{};
};

constexpr CodeTable MakeCodeTable() {
  CodeTable table;
  for (const GlyphEntry& e : kGlyphMap) {
    table.present[e.code] = true;
    table.cell[e.code] = e.cell;
  }
  return table;
}

constexpr CodeTable kCodeTable = MakeCodeTable();

}  // namespace

std::optional<GlyphCell> FindGlyph(std::uint8_t code) {
  if (!kCodeTable.present[code]) return std::nullopt;
  return kCodeTable.cell[code];
}

void CopyBlock(pc::ProgramFace& face, std::uint16_t src_x, std::uint16_t src_y, std::uint16_t width,
               std::uint16_t height, std::uint16_t dst_x, std::uint16_t dst_y) {
  pc::Memory& mem = face.memory();
  const std::uint16_t src_group = src_x >> 2;
  const std::uint16_t groups = width >> 2;
  const std::uint16_t dst_group = dst_x >> 2;
  const std::uint32_t rows = std::uint32_t{height} + 1;
  for (std::uint32_t n = 0; n < rows; ++n) {
    const auto i = static_cast<std::uint8_t>(n);  // the row counter is one byte wide
    auto src = static_cast<std::uint16_t>((src_y + i) * kVirtualRowBytes + src_group);
    auto dst = static_cast<std::uint16_t>((dst_y + i) * kVirtualRowBytes + dst_group);
    // One byte read fills the four latches and one byte written empties them into the four
    // planes: a glyph row of 32 pixels is 8 moves.
    for (std::uint16_t b = 0; b < groups; ++b) {
      mem.Write8(kWindow + dst++, mem.Read8(kWindow + src++));
    }
  }
}

void DrawGlyph(pc::ProgramFace& face, std::uint16_t character, std::uint16_t dst_x,
               std::uint16_t dst_y) {
  const std::optional<GlyphCell> cell = FindGlyph(static_cast<std::uint8_t>(character));
  if (!cell) return;
  CopyBlock(face, cell->x, cell->y, kGlyphPixels, kGlyphPixels - 1, dst_x, dst_y);
}

}  // namespace vga
