#include "host/recordings/yuv_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rgb_frame.h"

namespace {

using host_test::RgbFrame;

struct Size {
  int width, height;
};

struct Yuv {
  std::uint8_t y, cb, cr;
};

// The planes of a scaled picture, read back.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> bytes;
  std::uint8_t Y(int x, int y) const { return bytes[std::size_t(y) * width + x]; }
  std::uint8_t Cb(int x, int y) const {
    return bytes[std::size_t(width) * height + std::size_t(y / 2) * (width / 2) + x / 2];
  }
  std::uint8_t Cr(int x, int y) const {
    return bytes[std::size_t(width) * height * 5 / 4 + std::size_t(y / 2) * (width / 2) + x / 2];
  }
};

Picture Scale(Size from, Size to, const std::vector<std::uint8_t>& rgb) {
  host::YuvScaler scaler(to.width, to.height);
  const auto picture = scaler.Scale(from.width, from.height, rgb);
  return {to.width, to.height, {picture.begin(), picture.end()}};
}

// The BT.601 code values of known colours, limited range, as any decoder reads them back.
TEST(YuvScaler, KnownColoursGetTheirBt601LimitedRangeCodes) {
  struct Case {
    std::uint8_t r, g, b;
    Yuv expected;
  };
  for (const Case c : {Case{0, 0, 0, {16, 128, 128}}, Case{255, 255, 255, {235, 128, 128}},
                       Case{128, 128, 128, {126, 128, 128}}, Case{255, 0, 0, {81, 90, 240}},
                       Case{0, 255, 0, {145, 54, 34}}, Case{0, 0, 255, {41, 240, 110}}}) {
    SCOPED_TRACE(testing::Message() << int{c.r} << "," << int{c.g} << "," << int{c.b});
    const auto rgb = RgbFrame(320, 400, [&](int, int, int ch) {
      return ch == 0 ? c.r : ch == 1 ? c.g : c.b;
    });
    const Picture p = Scale({320, 400}, {640, 480}, rgb);
    EXPECT_EQ(p.Y(100, 100), c.expected.y);
    EXPECT_EQ(p.Cb(100, 100), c.expected.cb);
    EXPECT_EQ(p.Cr(100, 100), c.expected.cr);
  }
}

TEST(YuvScaler, AFlatPictureStaysFlatAtEverySize) {
  const auto flat = [](int, int, int c) { return 37 + 90 * c; };
  const Picture reference = Scale({320, 400}, {640, 480}, RgbFrame(320, 400, flat));
  for (const Size from : {Size{320, 400}, Size{720, 400}, Size{640, 400}}) {
    for (const Size to : {Size{320, 240}, Size{640, 480}, Size{960, 720}, Size{1000, 750}}) {
      SCOPED_TRACE(testing::Message() << from.width << " to " << to.width << "x" << to.height);
      const Picture p = Scale(from, to, RgbFrame(from.width, from.height, flat));
      for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
          ASSERT_EQ(p.Y(x, y), reference.Y(0, 0)) << x << "," << y;
          ASSERT_EQ(p.Cb(x, y), reference.Cb(0, 0)) << x << "," << y;
          ASSERT_EQ(p.Cr(x, y), reference.Cr(0, 0)) << x << "," << y;
        }
      }
    }
  }
}

// Where the output is a whole multiple of the frame, each pixel becomes a sharp block of luma: a
// frame column is two picture columns, neither blended with its neighbours.
TEST(YuvScaler, AWholeMultipleRepeatsEachPixelWithoutBlending) {
  const auto rgb = RgbFrame(320, 400, [](int x, int, int) { return (x * 7) & 0xFF; });
  const Picture p = Scale({320, 400}, {640, 480}, rgb);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; x += 2) {
      ASSERT_EQ(p.Y(x, y), p.Y(x + 1, y)) << x << "," << y;
      ASSERT_EQ(p.Y(x, y), p.Y(x, 0)) << x << "," << y;
    }
  }
  // Two neighbouring frame pixels of different grey stay different pixels.
  EXPECT_NE(p.Y(0, 0), p.Y(2, 0));
}

// Text dots do not fit 640 pixels by whole numbers; what they lose in sharpness they keep in
// light: the picture's mean brightness comes through.
TEST(YuvScaler, ANarrowingKeepsThePicturesBrightness) {
  const auto rgb =
      RgbFrame(720, 400, [](int x, int y, int) { return (x % 9 < 4 && y % 16 < 9) ? 170 : 0; });
  const Picture p = Scale({720, 400}, {640, 480}, rgb);
  double lit = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] > 0;
  const double share = lit / (rgb.size() / 3);
  const Picture black =
      Scale({720, 400}, {640, 480}, RgbFrame(720, 400, [](int, int, int) { return 0; }));
  const Picture full =
      Scale({720, 400}, {640, 480}, RgbFrame(720, 400, [](int, int, int) { return 170; }));
  double mean = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) mean += p.Y(x, y);
  }
  mean /= 640 * 480;
  EXPECT_NEAR(mean, black.Y(0, 0) + share * (full.Y(0, 0) - black.Y(0, 0)), 0.5);
}

// Each chroma sample covers two by two output pixels: a picture split down the middle into red
// and blue keeps the split sharp in chroma where it falls between two samples.
TEST(YuvScaler, ChromaIsTheAverageOverEachTwoByTwoBlock) {
  const auto rgb = RgbFrame(320, 400, [](int x, int, int c) {
    return static_cast<std::uint8_t>(x < 160 ? (c == 0 ? 255 : 0) : (c == 2 ? 255 : 0));
  });
  const Picture p = Scale({320, 400}, {640, 480}, rgb);
  EXPECT_EQ(p.Cr(0, 0), 240);
  EXPECT_EQ(p.Cr(319, 0), 240);
  EXPECT_EQ(p.Cb(320, 0), 240);
  EXPECT_EQ(p.Cb(639, 479), 240);
}

}  // namespace
