// Mode 13h as the BIOS sets it: what a chained byte in the window shows, and when.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

using ChainedDisplay = VgaCardTest;

TEST_F(ChainedDisplay, ByteAtRowTimes320PlusColumnShowsOnTwoScanLinesInItsDacColour) {
  SetMode(0x13);
  SetDac(7, 63, 20, 5);
  struct Point {
    int x, y;
  };
  const Point points[] = {{0, 0}, {319, 0}, {1, 1},     {2, 2},
                          {3, 3}, {4, 57},  {160, 100}, {319, 199}};
  for (const Point& p : points) m.memory().Write8(kWindow + p.y * 320 + p.x, 7);

  const FrameCapture& f = NextFrame();
  const std::uint32_t lit = Rgb(63, 20, 5);
  int lit_pixels = 0;
  for (int line = 0; line < 400; ++line) {
    for (int x = 0; x < 320; ++x) lit_pixels += f.Pixel(x, line) == lit;
  }
  EXPECT_EQ(lit_pixels, 2 * static_cast<int>(std::size(points)));
  for (const Point& p : points) {
    EXPECT_EQ(f.Pixel(p.x, 2 * p.y), lit) << p.x << "," << p.y;
    EXPECT_EQ(f.Pixel(p.x, 2 * p.y + 1), lit) << p.x << "," << p.y;
  }
}

TEST_F(ChainedDisplay, WideStoresLandWhereTheirBytesWould) {
  SetMode(0x13);
  for (int i = 1; i <= 6; ++i) SetDac(static_cast<std::uint8_t>(i), 10 * i, 0, 0);
  m.memory().Write32(kWindow + 640, 0x04030201);
  m.memory().Write16(kWindow + 646, 0x0605);
  m.memory().Write16(kWindow + 649, 0x0201);  // odd: two byte stores
  EXPECT_EQ(m.memory().Read32(kWindow + 640), 0x04030201u);
  EXPECT_EQ(m.memory().Read16(kWindow + 649), 0x0201);

  const FrameCapture& f = NextFrame();
  const int expected[] = {1, 2, 3, 4, 0, 0, 5, 6, 0, 1, 2, 0};
  for (int x = 0; x < 12; ++x) {
    const int i = expected[x];
    EXPECT_EQ(f.Pixel(x, 4), i ? Rgb(10 * i, 0, 0) : 0u) << x;
  }
}

TEST_F(ChainedDisplay, ADacEntryChangedMidFrameColoursOnlyTheLinesAfterIt) {
  SetMode(0x13);
  SetDac(1, 0, 0, 40);
  for (std::uint32_t a = 0; a < 64000; a += 4) m.memory().Write32(kWindow + a, 0x01010101);
  WaitRetraceEnd();
  // Let 200 displayed lines end, then change the entry in that line's blanking.
  for (int ends = 0; ends < 200;) {
    WaitBlank();
    ++ends;
  }
  SetDac(1, 40, 0, 0);
  const pc::Nanos changed = m.clock().now();
  const FrameCapture& f = frames;
  while (frames.record.time < changed) Status();
  for (int line = 0; line < 400; ++line) {
    EXPECT_EQ(f.Pixel(line % 320, line), line < 200 ? Rgb(0, 0, 40) : Rgb(40, 0, 0)) << line;
  }
  EXPECT_EQ(NextFrame().Pixel(0, 0), Rgb(40, 0, 0));
}

TEST_F(ChainedDisplay, AByteWrittenBetweenTheTwoScanLinesOfARowShowsOnTheSecondOnly) {
  SetMode(0x13);
  SetDac(7, 63, 63, 63);
  WaitRetraceEnd();
  for (int ends = 0; ends < 201;) {
    WaitBlank();
    ++ends;
  }
  m.memory().Write8(kWindow + 100 * 320 + 10, 7);
  const pc::Nanos written = m.clock().now();
  while (frames.record.time < written) Status();
  EXPECT_EQ(frames.Pixel(10, 200), 0u);
  EXPECT_EQ(frames.Pixel(10, 201), Rgb(63, 63, 63));
  EXPECT_EQ(frames.Pixel(10, 202), 0u);
  const FrameCapture& next = NextFrame();
  EXPECT_EQ(next.Pixel(10, 200), Rgb(63, 63, 63));
  EXPECT_EQ(next.Pixel(10, 201), Rgb(63, 63, 63));
}

TEST_F(ChainedDisplay, FramesSayTextAtPowerOnAndChainedGraphicsAfterMode13) {
  const FrameCapture& text = NextFrame();
  EXPECT_FALSE(text.record.graphics);
  EXPECT_FALSE(text.record.chain4);
  EXPECT_EQ(text.record.max_scan_line, 15);
  for (std::size_t i = 0; i < text.rgb.size(); ++i) ASSERT_EQ(text.rgb[i], 0) << i;

  SetMode(0x13);
  const FrameCapture& graphics = NextFrame();
  EXPECT_TRUE(graphics.record.graphics);
  EXPECT_TRUE(graphics.record.chain4);
  EXPECT_EQ(graphics.record.max_scan_line, 1);
  EXPECT_EQ(graphics.record.line_compare, 0x3FF);
  EXPECT_FALSE(graphics.record.screen_off);
  EXPECT_EQ(graphics.record.number + 1, m.vga().frames_done());
}

}  // namespace
}  // namespace vga_card
