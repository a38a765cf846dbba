#include "host/core/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rgb_frame.h"

namespace {

using host_test::RgbFrame;

struct Size {
  int width, height;
};

TEST(FrameScaler, AFlatPictureStaysFlatAtEverySize) {
  for (const Size from : {Size{320, 400}, Size{720, 400}, Size{640, 400}}) {
    for (const Size to : {Size{320, 240}, Size{640, 480}, Size{960, 720}, Size{1000, 750}}) {
      SCOPED_TRACE(testing::Message() << from.width << " to " << to.width << "x" << to.height);
      host::FrameScaler scaler(to.width, to.height);
      const auto rgb =
          RgbFrame(from.width, from.height, [](int, int, int c) { return 37 + 90 * c; });
      std::vector<std::uint8_t> out(scaler.out_bytes());
      scaler.Scale(from.width, from.height, rgb, out.data());
      for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 37 + 90 * (i % 3)) << i;
    }
  }
}

// Where the output is a whole multiple of the frame, each pixel becomes a sharp block.
TEST(FrameScaler, AWholeMultipleRepeatsEachPixelWithoutBlending) {
  host::FrameScaler scaler(640, 480);
  const auto rgb = RgbFrame(320, 400, [](int x, int, int c) { return (x * 7 + c * 50) & 0xFF; });
  std::vector<std::uint8_t> out(scaler.out_bytes());
  scaler.Scale(320, 400, rgb, out.data());
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(out[(std::size_t(y) * 640 + x) * 3 + c], rgb[(x / 2) * 3 + c]) << x << "," << y;
      }
    }
  }
}

// A graphics frame at a whole multiple of its width takes a shorter way than other sizes; a frame
// made three times as wide by tripling each pixel takes the long way to the same picture (each
// output pixel covers copies of one pixel), so the two must agree bit for bit.
TEST(FrameScaler, TheWholeMultipleWayGivesWhatTheGeneralWayGives) {
  const auto rgb =
      RgbFrame(320, 400, [](int x, int y, int c) { return (x * 37 + y * 101 + c * 59) % 251; });
  const auto tripled = RgbFrame(
      960, 400, [&](int x, int y, int c) { return rgb[(std::size_t(y) * 320 + x / 3) * 3 + c]; });
  for (const Size to : {Size{640, 480}, Size{960, 720}, Size{320, 240}}) {
    SCOPED_TRACE(testing::Message() << to.width << "x" << to.height);
    host::FrameScaler scaler(to.width, to.height);
    std::vector<std::uint8_t> short_way(scaler.out_bytes()), long_way(scaler.out_bytes());
    scaler.Scale(320, 400, rgb, short_way.data());
    scaler.Scale(960, 400, tripled, long_way.data());
    EXPECT_EQ(short_way, long_way);
  }
}

// Text dots do not fit 640 pixels by whole numbers; what they lose in sharpness they keep in
// light: the picture's mean brightness comes through.
TEST(FrameScaler, ANarrowingKeepsThePicturesBrightness) {
  host::FrameScaler scaler(640, 480);
  const auto rgb =
      RgbFrame(720, 400, [](int x, int y, int) { return (x % 9 < 4 && y % 16 < 9) ? 170 : 0; });
  std::vector<std::uint8_t> out(scaler.out_bytes());
  scaler.Scale(720, 400, rgb, out.data());
  const auto mean = [](const std::vector<std::uint8_t>& v) {
    double sum = 0;
    for (std::uint8_t b : v) sum += b;
    return sum / v.size();
  };
  EXPECT_NEAR(mean(out), mean(rgb), 0.5);
}

}  // namespace
