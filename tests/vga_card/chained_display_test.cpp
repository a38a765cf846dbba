// Mode 13h as the BIOS sets it: what a chained byte in the window shows, and when.
#include <functional>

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

// A still picture is redrawn from what it was the frame before; each change must still show in
// the very next frame, and a palette set back must bring the old colours back.
TEST_F(ChainedDisplay, ChangesToAStillPictureShowInTheNextFrame) {
  SetMode(0x13);
  SetDac(1, 10, 0, 0);
  SetDac(2, 0, 20, 0);
  for (std::uint32_t a = 0; a < 64000; a += 4) m.memory().Write32(kWindow + a, 0x01010101);
  NextFrame();
  const auto store = [this](int x, int y, std::uint8_t v) {
    return [=, this] { m.memory().Write8(kWindow + y * 320 + x, v); };
  };
  const auto dac = [this](std::uint8_t i, int r, int g, int b) {
    return [=, this] { SetDac(i, r, g, b); };
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int x, scan_line;
    std::uint32_t shows;
  };
  const Step steps[] = {
      {"nothing changed", [] {}, 10, 101, Rgb(10, 0, 0)},
      {"one byte stored", store(10, 50, 2), 10, 101, Rgb(0, 20, 0)},
      {"the byte beside it untouched", [] {}, 11, 100, Rgb(10, 0, 0)},
      {"an entry rewritten as it was", dac(1, 10, 0, 0), 0, 0, Rgb(10, 0, 0)},
      {"an entry changed", dac(1, 30, 0, 0), 319, 399, Rgb(30, 0, 0)},
      {"the entry set back", dac(1, 10, 0, 0), 319, 399, Rgb(10, 0, 0)},
      {"the byte stored back", store(10, 50, 1), 10, 100, Rgb(10, 0, 0)},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(NextFrame().Pixel(step.x, step.scan_line), step.shows) << step.what;
  }
}

// The second scan line of a row drawn on its own, then filled from the first, then on its own
// again from the very bytes it had the first time: it must not take itself for unchanged.
TEST_F(ChainedDisplay, ASecondScanLineDrawnAloneAgainShowsItsOwnBytes) {
  SetMode(0x13);
  for (int i = 1; i <= 3; ++i) SetDac(static_cast<std::uint8_t>(i), 20 * i, 0, 0);
  const std::uint32_t at = kWindow + 100 * 320 + 10;
  const auto store_within_row_100 = [&](std::uint8_t value) {
    WaitRetraceEnd();
    for (int ends = 0; ends < 201;) {
      WaitBlank();
      ++ends;
    }
    m.memory().Write8(at, value);
    const pc::Nanos written = m.clock().now();
    while (frames.record.time < written) Status();
  };
  store_within_row_100(2);
  EXPECT_EQ(frames.Pixel(10, 201), Rgb(40, 0, 0));
  m.memory().Write8(at, 3);
  EXPECT_EQ(NextFrame().Pixel(10, 201), Rgb(60, 0, 0));
  store_within_row_100(2);
  EXPECT_EQ(frames.Pixel(10, 200), Rgb(60, 0, 0));
  EXPECT_EQ(frames.Pixel(10, 201), Rgb(40, 0, 0));
}

TEST_F(ChainedDisplay, FramesSayTextAtPowerOnAndChainedGraphicsAfterMode13) {
  // Power-on leaves a blank text screen, frame 0 in the cursor's visible half: black but for the
  // cursor's two light grey lines under the top left character.
  const FrameCapture& text = NextFrame();
  EXPECT_FALSE(text.record.graphics);
  EXPECT_FALSE(text.record.chain4);
  EXPECT_EQ(text.record.max_scan_line, 15);
  ASSERT_EQ(text.record.width, 720);
  ASSERT_EQ(text.rgb.size(), 720u * 400 * 3);
  for (int line = 0; line < 400; ++line) {
    for (int x = 0; x < 720; ++x) {
      const bool cursor = (line == 13 || line == 14) && x < 9;
      const std::uint8_t* p = &text.rgb[(std::size_t(line) * 720 + x) * 3];
      ASSERT_EQ(p[0] | p[1] << 8 | p[2] << 16, cursor ? Rgb(42, 42, 42) : 0u) << x << "," << line;
    }
  }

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
