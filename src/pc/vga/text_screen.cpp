#include "pc/vga/text_screen.h"

#include <algorithm>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga/vga_registers.h"
#include "pc/vga/video_bios.h"

namespace pc {

namespace {
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCursorOptions = 0x60;  // cursor start bits 6-5: not 0, no cursor
constexpr std::uint8_t kCgaCellLines = 8;

// A line of the CGA's 8-line cell on a taller one: the upper half stays at the top, the lower
// half moves down with the cell's foot, so that the CGA's underline (lines 6-7) lands where the
// mode's own is (13-14 of 16).
std::uint8_t EmulatedCursorLine(std::uint8_t line, int height) {
  return line < kCgaCellLines / 2 ? line : static_cast<std::uint8_t>(line + height - 9);
}
}  // namespace

bool TextScreen::Serve(Regs& regs) {
  switch (regs.ah()) {
    case 0x01:  // cursor shape: start line CH, end line CL
      SetCursorShape(regs.ch(), regs.cl());
      return true;
    case 0x02:  // cursor position: page BH, row DH, column DL
      SetCursor(regs.bh() & 7, {regs.dh(), regs.dl()});
      return true;
    case 0x03: {  // read the cursor: position into DH/DL, shape into CH/CL
      const Cursor c = CursorOf(regs.bh() & 7);
      regs.dx = static_cast<std::uint16_t>(c.row << 8 | c.column);
      regs.cx = machine_.memory().Read16(kCursorType);
      return true;
    }
    case 0x06:  // scroll the window CH,CL - DH,DL up by AL lines (0: clear), blanks in BH
    case 0x07:  // the same downwards
      Scroll(regs.al(), regs.ah() == 0x06, regs.bh(), regs.ch(), regs.cl(), regs.dh(), regs.dl());
      return true;
    case 0x08: {  // read the character and attribute at the cursor of page BH
      const Cursor c = CursorOf(regs.bh() & 7);
      regs.ax = machine_.memory().Read16(CellAddress(regs.bh() & 7, c.row, c.column));
      return true;
    }
    case 0x09:  // write AL in attribute BL, CX times, from the cursor on; the cursor stays
      WriteCells(regs.bh() & 7, regs.al(), regs.bl(), regs.cx);
      return true;
    case 0x0A:  // the same, keeping the attributes
      WriteCells(regs.bh() & 7, regs.al(), std::nullopt, regs.cx);
      return true;
    case 0x0E:
      Teletype(regs.al());
      return true;
    default:
      return false;
  }
}

int TextScreen::columns() const {
  return std::max<int>(1, machine_.memory().Read16(kColumns));
}
int TextScreen::rows() const {
  return machine_.memory().Read8(kLastRow) + 1;
}
int TextScreen::active_page() const {
  return machine_.memory().Read8(kActivePage) & 7;
}
bool TextScreen::text_mode() const {
  const std::uint8_t mode = machine_.memory().Read8(Bios::kVideoMode);
  return mode <= 0x03 || mode == 0x07;
}

std::uint32_t TextScreen::CellAddress(int page, int row, int column) const {
  const std::uint32_t page_start = page == active_page()
                                       ? machine_.memory().Read16(kPageStart)
                                       : page * std::uint32_t{machine_.memory().Read16(kPageBytes)};
  return kTextWindow + ((page_start + 2u * (row * columns() + column)) & 0x7FFF);
}

TextScreen::Cursor TextScreen::CursorOf(int page) const {
  const std::uint16_t at = machine_.memory().Read16(kCursorPositions + 2 * page);
  return {at >> 8, at & 0xFF};
}

// The CRTC's cursor location counts characters from the start of video memory, as its start
// address does, so the page's offset is halved before the cell is added.
void TextScreen::SetCursor(int page, Cursor cursor) {
  machine_.memory().Write16(kCursorPositions + 2 * page,
                            static_cast<std::uint16_t>(cursor.row << 8 | (cursor.column & 0xFF)));
  if (page != active_page()) return;
  const std::uint16_t location = static_cast<std::uint16_t>(
      machine_.memory().Read16(kPageStart) / 2 + cursor.row * columns() + cursor.column);
  WriteCrtc(0x0E, static_cast<std::uint8_t>(location >> 8));
  WriteCrtc(0x0F, static_cast<std::uint8_t>(location));
}

// The data area keeps the shape as given. While the BIOS emulates the cursor, a shape in the CGA's
// 8-line cell is moved onto the mode's taller one before it goes to the CRTC; a shape beyond those
// 8 lines, a cursor turned off or a cell no taller goes as it is.
void TextScreen::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  Memory& mem = machine_.memory();
  mem.Write16(kCursorType, static_cast<std::uint16_t>(start << 8 | end));
  const int height = mem.Read16(kCharacterHeight);
  const bool emulated = !(mem.Read8(VideoBios::kVideoControl) & VideoBios::kNoCursorEmulation) &&
                        height > kCgaCellLines && !(start & kCursorOptions) &&
                        start < kCgaCellLines && end < kCgaCellLines;
  WriteCrtc(0x0A, emulated ? EmulatedCursorLine(start, height) : start);
  WriteCrtc(0x0B, emulated ? EmulatedCursorLine(end, height) : end);
}

void TextScreen::WriteCrtc(std::uint8_t index, std::uint8_t value) {
  const std::uint16_t port = machine_.memory().Read16(0x463);
  machine_.Out8(port, index);
  machine_.Out8(static_cast<std::uint16_t>(port + 1), value);
}

void TextScreen::Scroll(int lines, bool up, std::uint8_t attribute, int top, int left, int bottom,
                        int right) {
  if (!text_mode()) return;
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, columns() - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  Memory& mem = machine_.memory();
  const int page = active_page();
  for (int k = 0; k < height; ++k) {
    const int row = up ? top + k : bottom - k;
    const int from = up ? row + lines : row - lines;
    const bool blank = up ? from > bottom : from < top;
    for (int column = left; column <= right; ++column) {
      const std::uint16_t cell = blank ? static_cast<std::uint16_t>(attribute << 8 | ' ')
                                       : mem.Read16(CellAddress(page, from, column));
      mem.Write16(CellAddress(page, row, column), cell);
    }
  }
}

void TextScreen::WriteCells(int page, std::uint8_t character, std::optional<std::uint8_t> attribute,
                            int count) {
  if (!text_mode()) return;
  Memory& mem = machine_.memory();
  const Cursor c = CursorOf(page);
  const int cells = std::min(count, (rows() - c.row) * columns() - c.column);
  for (int i = 0; i < cells; ++i) {
    const std::uint32_t at = CellAddress(page, c.row, c.column + i);
    mem.Write8(at, character);
    if (attribute) mem.Write8(at + 1, *attribute);
  }
}

// BEL would sound the speaker; this machine has none, so it does nothing at all. The line a
// scroll brings in takes the attribute under the cursor, as the IBM BIOS does (after a mode set,
// light grey on black).
void TextScreen::Teletype(std::uint8_t character) {
  const int page = active_page();
  Cursor c = CursorOf(page);
  switch (character) {
    case kBell:
      return;
    case kBackspace:
      if (c.column > 0) --c.column;
      break;
    case kCarriageReturn:
      c.column = 0;
      break;
    case kLineFeed:
      ++c.row;
      break;
    default:
      if (text_mode()) machine_.memory().Write8(CellAddress(page, c.row, c.column), character);
      if (++c.column >= columns()) {
        c.column = 0;
        ++c.row;
      }
      break;
  }
  if (c.row >= rows()) {
    c.row = rows() - 1;
    const std::uint8_t under_cursor =
        machine_.memory().Read8(CellAddress(page, c.row, c.column) + 1);
    Scroll(1, true, under_cursor, 0, 0, rows() - 1, columns() - 1);
  }
  SetCursor(page, c);
}

}  // namespace pc
