#include "pc/vga/text_renderer.h"

#include <algorithm>
#include <cstring>

#include "pc/vga/scanline_renderer.h"

namespace pc {

namespace {

constexpr std::uint32_t kAllDots = 0x1FF;

inline void StorePixel(std::uint8_t* out, std::uint32_t rgb) {
  out[0] = static_cast<std::uint8_t>(rgb);
  out[1] = static_cast<std::uint8_t>(rgb >> 8);
  out[2] = static_cast<std::uint8_t>(rgb >> 16);
}

}  // namespace

TextRenderer::TextRenderer(const VideoMemory& memory, const SequencerRegisters& seq,
                           const CrtcRegisters& crtc, const AttributeRegisters& attr)
    : memory_(memory), seq_(seq), crtc_(crtc), attr_(attr), rows_(kLines) {}

// The cursor and the underline are compared with the row scan counter, the cursor's place with the
// address counter of each character clock. A blinking character in its off phase shows only its
// background, underline included; the cursor blinks on its own clock and is never hidden by it.
int TextRenderer::FetchCells(const LineFetch& fetch, Cell* cells) const {
  const std::uint32_t* planes = memory_.words();
  const int count = std::min(fetch.chars, kMaxChars) + (fetch.pan_pixels > 0 ? 1 : 0);
  const int scan = fetch.row_scan;
  const bool blink = attr_.blink_enabled();
  const bool hide_blinking = blink && !fetch.blink_on;
  const bool line_graphics = attr_.line_graphics();
  const bool underline_row = scan == crtc_.underline_location();
  const bool cursor_row = fetch.cursor_on && !crtc_.cursor_disabled() &&
                          crtc_.cursor_start() <= scan && scan <= crtc_.cursor_end();
  const std::uint32_t cursor_at =
      static_cast<std::uint16_t>(crtc_.cursor_location() + crtc_.cursor_skew());
  const std::uint32_t map_a = seq_.character_map_a() + scan;
  const std::uint32_t map_b = seq_.character_map_b() + scan;
  const std::uint32_t first = fetch.counter;
  for (int k = 0; k < count; ++k) {
    const std::uint32_t counter = first + k;
    const std::uint32_t pair = planes[crtc_.MemoryAddress(counter)];
    const std::uint32_t code = pair & 0xFF;
    const std::uint32_t attribute = (pair >> 8) & 0xFF;
    const std::uint32_t glyph_at = ((attribute & 0x08) ? map_a : map_b) + code * 32;
    const std::uint32_t glyph = (planes[glyph_at & 0xFFFF] >> 16) & 0xFF;
    std::uint32_t dots = glyph << 1;
    if (line_graphics && (code & 0xE0) == 0xC0) dots |= glyph & 1;
    if (underline_row && (attribute & 0x77) == 0x01) dots = kAllDots;
    if (hide_blinking && (attribute & 0x80)) dots = 0;
    if (cursor_row && (counter & 0xFFFF) == cursor_at) dots = kAllDots;
    const std::uint32_t background = blink ? (attribute >> 4) & 0x07 : attribute >> 4;
    cells[k] = dots | (attribute & 0x0F) << 9 | background << 13;
  }
  return count;
}

void TextRenderer::Paint(const Cell* cells, int count, int dots_per_char,
                         const std::uint32_t* colours, std::uint8_t* out) {
  // An 8-dot character shows bits 8-1 and drops the 9th dot in bit 0.
  for (int k = 0; k < count; ++k) {
    const Cell c = cells[k];
    const std::uint32_t fg = colours[(c >> 9) & 0x0F];
    const std::uint32_t bg = colours[(c >> 13) & 0x0F];
    for (int d = 0; d < dots_per_char; ++d, out += 3) {
      StorePixel(out, (c >> (8 - d)) & 1 ? fg : bg);
    }
  }
}

bool TextRenderer::Draw(int row, const LineFetch& fetch, bool intact, const std::uint32_t* colours,
                        std::uint32_t palette_version, std::uint8_t* out, int out_width) {
  std::array<Cell, kMaxChars + 1> cells;
  const int count = FetchCells(fetch, cells.data());
  const int dots = fetch.dots_per_char;
  const int pan = std::min(fetch.pan_pixels, dots);
  RowKey& key = rows_[row];
  if (intact && key.palette_version == palette_version && key.out_width == out_width &&
      key.cells == count && key.dots_per_char == dots && key.pan == pan &&
      std::memcmp(key.cell.data(), cells.data(), sizeof(Cell) * count) == 0) {
    return false;
  }
  key.palette_version = palette_version;
  key.out_width = out_width;
  key.cells = count;
  key.dots_per_char = dots;
  key.pan = pan;
  std::memcpy(key.cell.data(), cells.data(), sizeof(Cell) * count);

  // The usual line, 80 characters of 9 dots and no panning, is the frame's row itself; any other
  // is laid out in full and then taken across the frame's width, which on the monitor it spans.
  const int shown = std::min(fetch.chars, kMaxChars) * dots;
  if (pan == 0 && shown == out_width) {
    Paint(cells.data(), count, dots, colours, out);
    return true;
  }
  Paint(cells.data(), count, dots, colours, line_.data());
  if (shown == 0) {
    std::memset(out, 0, std::size_t{3} * out_width);
    return true;
  }
  for (int x = 0; x < out_width; ++x) {
    std::memcpy(out + 3 * x, line_.data() + 3 * (pan + x * shown / out_width), 3);
  }
  return true;
}

}  // namespace pc
