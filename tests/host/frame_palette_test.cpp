/*
 * Turns RGB pictures into palette indices and back, and checks that nothing changes, or that a
 * picture with too many colours is refused. The pictures are built around repeated rows, where
 * copying indices from the row above could go wrong.
 */
#include "host/recordings/frame_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "rgb_frame.h"

namespace {

using host_test::RgbFrame;

// The picture again from its indices and palette.
std::vector<std::uint8_t> Unindexed(const host::FramePalette& palette) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : palette.indices()) {
    const auto colour = palette.palette().subspan(std::size_t{3} * index, 3);
    rgb.insert(rgb.end(), colour.begin(), colour.end());
  }
  return rgb;
}

struct Picture {
  const char* what;
  std::function<int(int x, int y, int c)> colour_at;
  bool fits;  // 256 colours or fewer
};

// Rows taken whole from the row above must be those the row above really repeats.
TEST(FramePalette, GivesBackEveryPixelOrRefusesMoreThan256Colours) {
  // In the first picture one sum modulo 256 fixes all three channels, so it has exactly 256
  // colours and just fits. In the third, two rows use up 256 greys, black rows repeat one of them,
  // and only the last row brings in 1, 2, 3.
  const Picture pictures[] = {
      {"the double scan's pairs of rows",
       [](int x, int y, int c) { return (x + y / 2 * 3 + c) & 0xFF; }, true},
      {"a row that differs from the one above in its last pixel only",
       [](int x, int y, int c) { return x == 319 && y == 7 ? 200 + c : (x / 8 + c) & 0x1F; }, true},
      {"the 257th colour in the last row, below repeats",
       [](int x, int y, int c) { return y == 399 && x == 0 ? 1 + c
                                        : y < 2            ? x & 0xFF
                                                           : 0; },
       false},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.what);
    const auto rgb = RgbFrame(320, 400, picture.colour_at);
    host::FramePalette palette;
    ASSERT_EQ(palette.Index(rgb, 320), picture.fits);
    if (picture.fits) {
      EXPECT_EQ(Unindexed(palette), rgb);
    } else {
      // A refusal leaves no partial result behind.
      EXPECT_TRUE(palette.indices().empty());
      EXPECT_TRUE(palette.palette().empty());
    }
  }
}

}  // namespace
