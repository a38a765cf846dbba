#include "host/core/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {

namespace {
constexpr int kWeightOne = kScaleWeightOne;
constexpr int kMostTaps = 4;  // enough for any narrowing by up to three times
}  // namespace

FrameScaler::FrameScaler(int out_width, int out_height)
    : out_width_(out_width), out_height_(out_height), axes_(kMostTaps) {}

// Each source row once across; the sums (at most 255 * 256) stay in 16 bits.
template <int kTaps>
void FrameScaler::Across(const ScaleAxis& axis, int height, const std::uint8_t* rgb, int width) {
  const std::size_t row_values = std::size_t{3} * out_width_;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgb + std::size_t{3} * width * y;
    std::uint16_t* dst = rows_.data() + row_values * y;
    const std::uint16_t* w = axis.weights.data();
    for (int x = 0; x < out_width_; ++x, w += kTaps, dst += 3) {
      const std::uint8_t* s = src + 3 * axis.first[x];
      unsigned r = 0, g = 0, b = 0;
      for (int k = 0; k < kTaps; ++k) {
        r += w[k] * s[3 * k];
        g += w[k] * s[3 * k + 1];
        b += w[k] * s[3 * k + 2];
      }
      dst[0] = static_cast<std::uint16_t>(r);
      dst[1] = static_cast<std::uint16_t>(g);
      dst[2] = static_cast<std::uint16_t>(b);
    }
  }
}

// A whole multiple across (320 to 640, 960, ...) needs no blending across, only each pixel
// repeated: the rows are blended down first, at the frame's own width, in 16-bit sums (a weight
// times a byte, summed to 256 times a byte at most), then spread. The result is what the general
// path gives, bit for bit, for a fraction of the work.
template <int kTaps>
void FrameScaler::DownThenRepeat(const ScaleAxis& down, int times, const std::uint8_t* rgb,
                                 int width, std::uint8_t* out) {
  const std::size_t in_values = std::size_t{3} * width;
  const std::size_t out_values = std::size_t{3} * out_width_;
  row_.resize(in_values);
  for (int y = 0; y < out_height_; ++y) {
    std::uint16_t w[kTaps];
    const std::uint8_t* src[kTaps];
    for (int k = 0; k < kTaps; ++k) {
      w[k] = down.weights[std::size_t{kTaps} * y + k];
      src[k] = rgb + in_values * (down.first[y] + k);
    }
    std::uint8_t* row = row_.data();
    for (std::size_t i = 0; i < in_values; ++i) {
      std::uint16_t sum = kWeightOne / 2;
      for (int k = 0; k < kTaps; ++k) sum = static_cast<std::uint16_t>(sum + w[k] * src[k][i]);
      row[i] = static_cast<std::uint8_t>(sum >> 8);
    }
    std::uint8_t* dst = out + out_values * y;
    if (times == 2) {
      static_assert(std::endian::native == std::endian::little, "R, G, B in the low bytes");
      // Both copies of a pixel in one eight-byte store, whose last two bytes the next pixel's
      // store writes over; the row's last pixel is written byte by byte, not to pass its end.
      for (int x = 0; x + 1 < width; ++x, dst += 6, row += 3) {
        const std::uint64_t pixel =
            row[0] | std::uint64_t{row[1]} << 8 | std::uint64_t{row[2]} << 16;
        const std::uint64_t both = pixel | pixel << 24;
        std::memcpy(dst, &both, sizeof both);
      }
      dst[0] = dst[3] = row[0];
      dst[1] = dst[4] = row[1];
      dst[2] = dst[5] = row[2];
      continue;
    }
    for (int x = 0; x < width; ++x, row += 3) {
      for (int k = 0; k < times; ++k, dst += 3) std::memcpy(dst, row, 3);
    }
  }
}

// Then down, a whole row of values at a time, which the compiler turns into vector code.
template <int kTaps>
void FrameScaler::Down(const ScaleAxis& axis, std::uint8_t* out) const {
  const std::size_t row_values = std::size_t{3} * out_width_;
  for (int y = 0; y < out_height_; ++y) {
    const std::uint16_t* w = &axis.weights[std::size_t{kTaps} * y];
    const std::uint16_t* src[kTaps];
    for (int k = 0; k < kTaps; ++k) src[k] = rows_.data() + row_values * (axis.first[y] + k);
    std::uint8_t* dst = out + row_values * y;
    for (std::size_t i = 0; i < row_values; ++i) {
      std::uint32_t sum = kWeightOne * kWeightOne / 2;
      for (int k = 0; k < kTaps; ++k) sum += std::uint32_t{w[k]} * src[k][i];
      dst[i] = static_cast<std::uint8_t>(sum >> 16);
    }
  }
}

void FrameScaler::Scale(int width, int height, std::span<const std::uint8_t> rgb,
                        std::uint8_t* out) {
  const ScaleAxis& across = axes_.For(width, out_width_);
  const ScaleAxis& down = axes_.For(height, out_height_);
  if (across.taps == 1 && out_width_ % width == 0) {
    WithTaps<kMostTaps>(down.taps, [&]<int kTaps>() {
      DownThenRepeat<kTaps>(down, out_width_ / width, rgb.data(), width, out);
    });
    return;
  }
  rows_.resize(std::size_t{3} * out_width_ * height);
  WithTaps<kMostTaps>(across.taps,
                      [&]<int kTaps>() { Across<kTaps>(across, height, rgb.data(), width); });
  WithTaps<kMostTaps>(down.taps, [&]<int kTaps>() { Down<kTaps>(down, out); });
}

}  // namespace host
