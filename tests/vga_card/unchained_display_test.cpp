// The 640-pixel-wide unchained layout: pixel (x, y) in plane x AND 3 at offset y * 160 + x / 4,
// and the start address, pel panning, line compare and maximum scan line choosing what shows.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

// Every plane byte a different value, so any misplaced fetch shows.
std::uint8_t PatternAt(std::uint32_t plane_offset, int plane) {
  return static_cast<std::uint8_t>(plane_offset * 7 + plane_offset / 251 + plane * 64);
}

struct Window {
  int x = 0, y = 0;  // the virtual screen pixel at the window's top left
  int split = 1023;  // the line compare; 400 and above show no split
  bool split_unpanned = true;
  int max_scan = 1;
};

class UnchainedDisplay : public VgaCardTest {
 protected:
  void SetUpPatternedScreen() {
    SetWideUnchained();
    // Each DAC entry its own colour: red the low six bits, green the top two.
    m.Out8(pc::kDacWriteIndexPort, 0);
    for (int i = 0; i < 256; ++i) {
      for (int c : {i & 63, i >> 6, 0}) m.Out8(pc::kDacDataPort, static_cast<std::uint8_t>(c));
    }
    for (int plane = 0; plane < 4; ++plane) {
      SelectPlanes(static_cast<std::uint8_t>(1 << plane));
      for (std::uint32_t o = 0; o < 65536; ++o) m.memory().Write8(kWindow + o, PatternAt(o, plane));
    }
  }

  // The intro's order: start address, then the panning in the next blanking; line compare with
  // its two overflow bits; the panning mode bit; the scan-line height.
  void Show(const Window& w) {
    WaitRetraceEnd();
    const std::uint16_t start = static_cast<std::uint16_t>(w.y * 160 + w.x / 4);
    WriteIndexed(pc::kCrtcIndexPort, 0x0C, static_cast<std::uint8_t>(start >> 8));
    WriteIndexed(pc::kCrtcIndexPort, 0x0D, static_cast<std::uint8_t>(start));
    WaitBlank();
    m.Out8(pc::kAttributePort, 0x13);
    m.Out8(pc::kAttributePort, static_cast<std::uint8_t>((w.x & 3) * 2));
    m.Out8(pc::kAttributePort, 0x20);
    WriteIndexed(pc::kCrtcIndexPort, 0x18, static_cast<std::uint8_t>(w.split));
    const std::uint8_t overflow = ReadIndexed(pc::kCrtcIndexPort, 0x07) & ~0x10;
    m.Out8(pc::kCrtcDataPort, static_cast<std::uint8_t>(overflow | ((w.split >> 8) & 1) << 4));
    WriteIndexed(pc::kCrtcIndexPort, 0x09,
                 static_cast<std::uint8_t>(w.max_scan | ((w.split >> 9) & 1) << 6));
    Status();
    m.Out8(pc::kAttributePort, 0x10);
    const std::uint8_t mode = m.In8(pc::kAttributeReadPort);
    m.Out8(pc::kAttributePort,
           static_cast<std::uint8_t>(w.split_unpanned ? mode | 0x20 : mode & ~0x20));
    m.Out8(pc::kAttributePort, 0x20);
  }

  // What scan line `line`, column `column` must show.
  static std::uint32_t Expected(const Window& w, int line, int column) {
    // The line that matches the line compare still shows the window; the split starts below it.
    const bool below = line > w.split;
    const int scan = below ? line - w.split - 1 : line;
    const int row = scan / (w.max_scan + 1);
    const std::uint32_t start = below ? 0 : w.y * 160 + w.x / 4;
    const int pan = below && w.split_unpanned ? 0 : w.x & 3;
    const std::uint32_t offset = (start + row * 160 + (pan + column) / 4) & 0xFFFF;
    const int v = PatternAt(offset, (pan + column) & 3);
    return Rgb(v & 63, v >> 6, 0);
  }
};

TEST_F(UnchainedDisplay, WindowShowsTheVirtualScreenFromStartPanningSplitAndRowHeight) {
  SetUpPatternedScreen();
  const Window cases[] = {
      {},
      {.x = 1},
      {.x = 2, .y = 3},
      {.x = 7, .y = 200},
      {.x = 320, .y = 250},
      {.x = 5, .y = 200, .split = 400 - 2 * 31},
      {.x = 6, .y = 250, .split = 256},
      {.x = 3, .y = 10, .split = 254, .split_unpanned = false},
      // Line compare 0: scan line 0 still comes from the start address, the split from line 1.
      {.x = 1, .y = 1, .split = 0},
      {.x = 2, .y = 7, .split = 399},
      {.split = 400},
      {.max_scan = 0},
      {.x = 9, .y = 40, .max_scan = 31},
      {.y = 5, .split = 300, .max_scan = 3},
  };
  for (const Window& w : cases) {
    Show(w);
    const FrameCapture& f = NextFrame();
    EXPECT_EQ(f.record.start_address, w.y * 160 + w.x / 4);
    EXPECT_EQ(f.record.pel_panning, (w.x & 3) * 2);
    EXPECT_EQ(f.record.line_compare, w.split);
    EXPECT_EQ(f.record.max_scan_line, w.max_scan);
    EXPECT_FALSE(f.record.chain4);
    int wrong = 0, first_line = -1, first_column = -1;
    for (int line = 0; line < 400; ++line) {
      for (int column = 0; column < 320; ++column) {
        if (f.Pixel(column, line) == Expected(w, line, column)) continue;
        if (wrong++ == 0) first_line = line, first_column = column;
      }
    }
    EXPECT_EQ(wrong, 0) << "window x " << w.x << " y " << w.y << " split " << w.split
                        << " max scan " << w.max_scan << ": first at line " << first_line
                        << " column " << first_column;
  }
}

TEST_F(UnchainedDisplay, PixelWrittenThroughTheMapMaskLandsInItsPlane) {
  SetWideUnchained();
  SetDac(9, 0, 63, 0);
  struct Point {
    int x, y;
  };
  for (const Point p : {Point{0, 0}, Point{5, 1}, Point{318, 199}, Point{639, 1}}) {
    SelectPlanes(static_cast<std::uint8_t>(1 << (p.x & 3)));
    m.memory().Write8(kWindow + p.y * 160 + p.x / 4, 9);
    for (int plane = 0; plane < 4; ++plane) {
      const std::uint32_t word = m.vga().PlaneWord(p.y * 160 + p.x / 4);
      EXPECT_EQ((word >> (8 * plane)) & 0xFF, plane == (p.x & 3) ? 9u : 0u) << p.x << "," << p.y;
    }
  }
  const FrameCapture& f = NextFrame();
  EXPECT_EQ(f.Pixel(0, 0), Rgb(0, 63, 0));
  EXPECT_EQ(f.Pixel(5, 3), Rgb(0, 63, 0));
  EXPECT_EQ(f.Pixel(318, 399), Rgb(0, 63, 0));
  EXPECT_EQ(f.Pixel(4, 3), 0u);
}

}  // namespace
}  // namespace vga_card
