// The unchained layout on the card itself: what the planes hold and what the display shows after
// each operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/vga/vga.h"
#include "vga/glyphs.h"
#include "vga/unchained.h"

namespace {

constexpr std::uint32_t kWindow = 0xA0000;

// Keeps the last finished frame as palette indices, read back through a palette whose 256
// entries all differ in red or green.
class LastFrame : public pc::FrameSink {
 public:
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    last = record;
    indices.resize(std::size_t{kWidth} * kHeight);
    for (std::size_t p = 0; p < indices.size(); ++p) {
      const int red = static_cast<int>(std::lround(rgb[3 * p] * 63.0 / 255.0));
      const int green = static_cast<int>(std::lround(rgb[3 * p + 1] * 63.0 / 255.0));
      indices[p] = static_cast<std::uint8_t>(red | green << 6);
    }
    ++frames;
  }
  std::uint8_t At(int column, int scan_line) const { return indices[scan_line * kWidth + column]; }

  pc::FrameRecord last;
  std::vector<std::uint8_t> indices;
  int frames = 0;
};

// What a layout pixel holds in these tests: a scramble of its plane and byte offset, so that a
// window off by a pixel or a row shows other colours. Offsets wrap at 64K as the CRTC's do.
std::uint8_t Pattern(int x, int y) {
  const std::uint32_t offset = static_cast<std::uint32_t>(y * 160 + x / 4) & 0xFFFF;
  return static_cast<std::uint8_t>(((offset * 4 + (x & 3)) * 2654435761u) >> 24);
}

struct Screen {
  Screen() {
    machine.vga().AttachFrameSink(&frame);
    screen.SetWideUnchained();
    for (int i = 0; i < 256; ++i) {
      layer.SetRGB(i, i & 63, i >> 6, 0);
    }
  }
  void Fill() {
    for (int plane = 0; plane < 4; ++plane) {
      machine.Out16(vga::kSequencerPort, static_cast<std::uint16_t>(0x02 | (1 << plane) << 8));
      for (std::uint32_t offset = 0; offset < 65536; ++offset) {
        machine.memory().Write8(
            kWindow + offset,
            Pattern(static_cast<int>(offset % 160) * 4 + plane, static_cast<int>(offset / 160)));
      }
    }
  }
  // A change made after a retrace shows from the frame that follows it.
  void ShowNextFrame() {
    layer.WaitRetraceEnd();
    const int seen = frame.frames;
    while (frame.frames < seen + 1) layer.WaitRetraceEnd();
    layer.WaitRetraceEnd();
  }
  std::uint8_t PlaneByte(int plane, std::uint32_t offset) {
    machine.Out16(vga::kGraphicsPort, static_cast<std::uint16_t>(0x04 | plane << 8));
    return machine.memory().Read8(kWindow + offset);
  }
  std::uint8_t Pixel(int x, int y) {
    return PlaneByte(x & 3, static_cast<std::uint16_t>(y * 160 + x / 4));
  }

  pc::Machine machine;
  vga::VgaLayer layer{machine.face()};
  vga::Unchained screen{layer};
  LastFrame frame;
};

TEST(UnchainedPicture, DisplayStartSplitAndRowHeightPickWhatTheWindowShows) {
  struct Case {
    std::uint16_t x, y, split, max_scan;
  };
  for (const Case c : {Case{5, 200, 0, 1}, Case{320, 250, 0, 1}, Case{7, 3, 72, 1},
                       Case{5, 200, 73, 1}, Case{0, 0, 0, 31}, Case{2, 10, 200, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << c.x << "," << c.y << " split " << c.split << " max scan " << c.max_scan);
    Screen s;
    s.Fill();
    s.screen.SetDisplayStart(c.x, c.y);
    s.screen.SetSplitLine(c.split);
    s.screen.SetMaxScanLine(c.max_scan);
    s.ShowNextFrame();
    const int lines_per_row = c.max_scan + 1;
    const int split_scan_line = 400 - 2 * c.split;
    for (int scan = 0; scan < 400; scan += 1) {
      for (int column = 0; column < 320; column += 1) {
        // The scan line that matches the line compare still shows the window; the logo starts on
        // the line after it.
        const bool below = scan > split_scan_line;
        const int row = below ? (scan - split_scan_line - 1) / lines_per_row : scan / lines_per_row;
        const std::uint8_t expected =
            below ? Pattern(column, row) : Pattern(c.x + column, c.y + row);
        ASSERT_EQ(s.frame.At(column, scan), expected) << "column " << column << " line " << scan;
      }
    }
  }
}

TEST(UnchainedPicture, ClearPlanesLeavesTheLastFourBytesOfEveryPlane) {
  Screen s;
  for (int plane = 0; plane < 4; ++plane) {
    s.machine.Out16(vga::kSequencerPort, static_cast<std::uint16_t>(0x02 | (1 << plane) << 8));
    for (std::uint32_t offset = 65528; offset < 65536; ++offset) {
      s.machine.memory().Write8(kWindow + offset, static_cast<std::uint8_t>(0xA0 + plane));
    }
  }
  s.screen.ClearPlanes();
  for (int plane = 0; plane < 4; ++plane) {
    for (std::uint32_t offset = 65528; offset < 65536; ++offset) {
      EXPECT_EQ(s.PlaneByte(plane, offset), offset < 65532 ? 0 : 0xA0 + plane)
          << "plane " << plane << " offset " << offset;
    }
  }
}

TEST(UnchainedPicture, LatchCopiesCarryAllFourPlanesAndTheBlankClears) {
  Screen s;
  // A cell's worth of pattern where "A" lives, and colour 9 where the copies go.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      s.screen.PutPixelX(416 + x, 96 + y, Pattern(x, y));
      s.screen.PutPixelX(32 + x, 200 + y, 9);
      s.screen.PutPixelX(x, 250 + y, 9);
    }
  }
  s.screen.LatchCopyOn();
  vga::DrawGlyph(s.machine.face(), 'A', 32, 200);
  vga::DrawGlyph(s.machine.face(), ' ', 0, 250);
  s.screen.LatchCopyOff();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(s.Pixel(32 + x, 200 + y), x < 32 ? Pattern(x, y) : 9) << x << "," << y;
      ASSERT_EQ(s.Pixel(x, 250 + y), x < 32 ? 0 : 9) << x << "," << y;
    }
  }
}

}  // namespace
