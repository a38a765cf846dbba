#include "host/frame_scaler.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr int kWeightOne = 256;
}  // namespace

FrameScaler::FrameScaler(int out_width, int out_height)
    : out_width_(out_width), out_height_(out_height) {}

// Output pixel o covers source span [o * from / to, (o + 1) * from / to). The weights are rounded
// so that every output pixel's add up to exactly 256, and a flat picture stays flat.
FrameScaler::Axis FrameScaler::MakeAxis(int from, int to) {
  Axis axis;
  axis.from = from;
  axis.to = to;
  const double step = static_cast<double>(from) / to;
  for (int o = 0; o < to; ++o) {
    const double begin = o * step;
    const double end = begin + step;
    const int first = static_cast<int>(std::floor(begin));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    std::vector<int> w;
    int total = 0;
    for (int s = first; s <= last; ++s) {
      const double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      w.push_back(static_cast<int>(std::lround(cover / step * kWeightOne)));
      total += w.back();
    }
    *std::max_element(w.begin(), w.end()) += kWeightOne - total;
    axis.first.push_back(first);
    axis.count.push_back(static_cast<int>(w.size()));
    axis.offset.push_back(static_cast<int>(axis.weights.size()));
    for (int v : w) axis.weights.push_back(static_cast<std::uint16_t>(v));
  }
  return axis;
}

const FrameScaler::Axis& FrameScaler::AxisFor(std::vector<Axis>& cache, int from, int to) {
  for (const Axis& a : cache) {
    if (a.from == from && a.to == to) return a;
  }
  cache.push_back(MakeAxis(from, to));
  return cache.back();
}

// Across first, each source row once, then down; the sums stay in 16 bits between the two.
void FrameScaler::Scale(int width, int height, std::span<const std::uint8_t> rgb,
                        std::uint8_t* out) {
  const Axis& across = AxisFor(across_, width, out_width_);
  const Axis& down = AxisFor(down_, height, out_height_);
  const std::size_t row_values = std::size_t{3} * out_width_;
  rows_.resize(row_values * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgb.data() + std::size_t{3} * width * y;
    std::uint16_t* dst = rows_.data() + row_values * y;
    for (int x = 0; x < out_width_; ++x) {
      const std::uint16_t* w = &across.weights[across.offset[x]];
      const std::uint8_t* s = src + 3 * across.first[x];
      unsigned r = 0, g = 0, b = 0;
      for (int k = 0; k < across.count[x]; ++k, s += 3) {
        r += w[k] * s[0];
        g += w[k] * s[1];
        b += w[k] * s[2];
      }
      dst[3 * x] = static_cast<std::uint16_t>(r);
      dst[3 * x + 1] = static_cast<std::uint16_t>(g);
      dst[3 * x + 2] = static_cast<std::uint16_t>(b);
    }
  }
  for (int y = 0; y < out_height_; ++y) {
    const std::uint16_t* w = &down.weights[down.offset[y]];
    const std::uint16_t* src = rows_.data() + row_values * down.first[y];
    std::uint8_t* dst = out + row_values * y;
    for (std::size_t i = 0; i < row_values; ++i) {
      std::uint32_t sum = 0;
      for (int k = 0; k < down.count[y]; ++k) sum += std::uint32_t{w[k]} * src[i + k * row_values];
      dst[i] = static_cast<std::uint8_t>((sum + kWeightOne * kWeightOne / 2) >> 16);
    }
  }
}

}  // namespace host
