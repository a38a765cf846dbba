// The alphanumeric half of the display: each character clock fetches a character code (plane 0)
// and an attribute (plane 1), the code and the row scan pick one line of the glyph in plane 2, and
// the attribute controller turns its dots into the foreground or background colour, with the
// 9th dot, the underline, character blink and the cursor laid over it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga/vga_memory.h"
#include "pc/vga/vga_registers.h"

namespace pc {

struct LineFetch;

class TextRenderer {
 public:
  static constexpr int kMaxChars = 80;
  static constexpr int kMaxDots = 9 * (kMaxChars + 1);  // a panned line takes one more character
  static constexpr int kLines = 400;

  TextRenderer(const VideoMemory& memory, const SequencerRegisters& seq, const CrtcRegisters& crtc,
               const AttributeRegisters& attr);

  // Draws text line `row` into `out`, `out_width` pixels wide; `colours` are the 16 attribute
  // colours as packed RGB. `intact`: the row's bytes are still those this renderer last made for
  // it. Returns false when the line came out exactly as last time and the bytes were left alone.
  bool Draw(int row, const LineFetch& fetch, bool intact, const std::uint32_t* colours,
            std::uint32_t palette_version, std::uint8_t* out, int out_width);

 private:
  // One character clock as the attribute controller sees it: the nine dots after underline,
  // blink and cursor (bit 8 leftmost), the foreground colour in bits 9-12, the background in
  // bits 13-16.
  using Cell = std::uint32_t;
  struct RowKey {
    std::uint32_t palette_version = 0;
    int out_width = 0;
    int cells = 0;
    int dots_per_char = 0;
    int pan = 0;
    std::array<Cell, kMaxChars + 1> cell{};
  };
  int FetchCells(const LineFetch& fetch, Cell* cells) const;
  static void Paint(const Cell* cells, int count, int dots_per_char, const std::uint32_t* colours,
                    std::uint8_t* out);

  const VideoMemory& memory_;
  const SequencerRegisters& seq_;
  const CrtcRegisters& crtc_;
  const AttributeRegisters& attr_;
  std::vector<RowKey> rows_;
  std::array<std::uint8_t, 3 * kMaxDots> line_{};
};

}  // namespace pc
