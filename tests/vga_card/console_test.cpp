// What a DOS program's console output does on the screen: DOS hands handles 1 and 2 to the BIOS
// teletype, which writes into the text screen, moves the cursor in the BIOS data area and in the
// CRTC, and scrolls at the bottom.
#include <string>
#include <string_view>

#include "pc/vga/text_screen.h"
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

class Console : public VgaCardTest {
 protected:
  Console() {
    m.dos().SetStandardOutput(
        [this](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); });
    m.dos().SetStandardError(
        [this](std::span<const std::uint8_t> b) { err.append(b.begin(), b.end()); });
  }
  void DosWrite(std::uint16_t handle, std::string_view text) {
    const std::uint32_t buffer = 0x8000;
    for (std::size_t i = 0; i < text.size(); ++i) {
      m.memory().Write8(buffer + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    pc::Regs r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(text.size());
    r.ds = buffer >> 4;
    r.dx = 0;
    m.Int86(0x21, r);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, text.size());
  }
  std::string Row(int row, int columns = 80) {
    std::string text;
    for (int c = 0; c < columns; ++c) {
      text += static_cast<char>(m.memory().Read8(pc::TextScreen::kTextWindow + 2 * (row * 80 + c)));
    }
    return text;
  }
  std::uint8_t AttributeAt(int row, int column) {
    return m.memory().Read8(pc::TextScreen::kTextWindow + 2 * (row * 80 + column) + 1);
  }
  std::uint16_t CrtcCursor() {
    return static_cast<std::uint16_t>(ReadIndexed(pc::kCrtcIndexPort, 0x0E) << 8 |
                                      ReadIndexed(pc::kCrtcIndexPort, 0x0F));
  }
  pc::Regs ReadCursor() {
    pc::Regs r;
    r.ax = 0x0300;
    m.Int86(0x10, r);
    return r;
  }

  std::string out, err;
};

TEST_F(Console, HandlesOneAndTwoShowOnTheScreenAndKeepTheirBytes) {
  DosWrite(1, "AB\r\nC\bD\aE");
  DosWrite(2, "!");
  EXPECT_EQ(out, "AB\r\nC\bD\aE") << "standard output keeps every byte";
  EXPECT_EQ(err, "!");
  // CR to the line's start, LF down, BS back over the C, BEL shows nothing.
  EXPECT_EQ(Row(0, 4), "AB  ");
  EXPECT_EQ(Row(1, 5), "DE!  ");
  EXPECT_EQ(AttributeAt(1, 0), 0x07);
  const pc::Regs cursor = ReadCursor();
  EXPECT_EQ(cursor.dx, 0x0103) << "row 1, column 3";
  EXPECT_EQ(m.memory().Read16(pc::TextScreen::kCursorPositions), 0x0103);
  EXPECT_EQ(CrtcCursor(), 80 + 3);
}

TEST_F(Console, TheScreenScrollsUpWhenTheCursorPassesTheLastRow) {
  // The line a scroll brings in takes the colour under the cursor: after the mode set, light grey
  // on black.
  for (int i = 0; i < 26; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    DosWrite(1, line);
  }
  EXPECT_EQ(Row(0, 8), "line 2  ");
  EXPECT_EQ(Row(22, 8), "line 24 ");
  EXPECT_EQ(Row(23, 8), "line 25 ");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  for (int c = 0; c < 80; ++c) ASSERT_EQ(AttributeAt(24, c), 0x07) << c;
  EXPECT_EQ(ReadCursor().dx, 0x1800) << "row 24, column 0";
  EXPECT_EQ(CrtcCursor(), 24 * 80);
}

TEST_F(Console, ALineLongerThanTheScreenWrapsToTheNext) {
  DosWrite(1, std::string(80, 'x') + "yz");
  EXPECT_EQ(Row(0), std::string(80, 'x'));
  EXPECT_EQ(Row(1, 3), "yz ");
  EXPECT_EQ(ReadCursor().dx, 0x0102);
}

TEST_F(Console, TheBiosCursorFunctionsSetAndReportPositionAndShape) {
  pc::Regs place;
  place.ax = 0x0200;
  place.dx = 0x0C27;  // row 12, column 39
  m.Int86(0x10, place);
  pc::Regs shape;
  shape.ax = 0x0100;
  shape.cx = 0x0B0C;
  m.Int86(0x10, shape);
  const pc::Regs r = ReadCursor();
  EXPECT_EQ(r.dx, 0x0C27);
  EXPECT_EQ(r.cx, 0x0B0C);
  EXPECT_EQ(CrtcCursor(), 12 * 80 + 39);
  EXPECT_EQ(ReadIndexed(pc::kCrtcIndexPort, 0x0A), 0x0B);
  EXPECT_EQ(ReadIndexed(pc::kCrtcIndexPort, 0x0B), 0x0C);
  // The teletype goes on from there, and a mode set homes the cursor again.
  DosWrite(1, "*");
  EXPECT_EQ(m.memory().Read8(pc::TextScreen::kTextWindow + 2 * (12 * 80 + 39)), '*');
  SetMode(0x03);
  EXPECT_EQ(ReadCursor().dx, 0x0000);
  EXPECT_EQ(CrtcCursor(), 0);
}

}  // namespace
}  // namespace vga_card
