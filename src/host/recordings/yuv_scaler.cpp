#include "host/recordings/yuv_scaler.h"

#include <algorithm>

#include "pc/fault.h"

namespace host {

namespace {

constexpr int kWeightOne = kScaleWeightOne;
constexpr int kMostTaps = 8;  // enough for any narrowing by up to seven times

// BT.601 from full-range 8-bit R, G, B to limited-range code values, in 1/65536 of a code value:
// Y takes 219/255 of the range above 16, Cb and Cr 224/255 around 128. The chroma rows add up to
// zero, so a grey has no colour at all, and the Y row to 219/255 of 65536, so white is 235.
constexpr int kYr = 16829, kYg = 33039, kYb = 6416;
constexpr int kCbR = -9714, kCbG = -19070, kCbB = 28784;
constexpr int kCrR = 28784, kCrG = -24103, kCrB = -4681;
constexpr int kYFloor = 16 << 8;
constexpr int kChromaZero = 128 << 8;

std::uint16_t InSteps(int offset, int sum) {
  return static_cast<std::uint16_t>(offset + ((sum + 128) >> 8));
}

// One row across. With one tap every weight is 256: each output value is a source value as it is.
template <int kTaps>
void Across(const int* __restrict first, const std::uint16_t* __restrict weights, int out_width,
            const std::uint16_t* __restrict src, std::uint16_t* __restrict dst) {
  if constexpr (kTaps == 1) {
    for (int x = 0; x < out_width; ++x) dst[x] = src[first[x]];
    return;
  }
  for (int x = 0; x < out_width; ++x, weights += kTaps) {
    const std::uint16_t* s = src + first[x];
    std::uint32_t sum = kWeightOne / 2;
    for (int k = 0; k < kTaps; ++k) sum += std::uint32_t{weights[k]} * s[k];
    dst[x] = static_cast<std::uint16_t>(sum >> 8);
  }
}

// One output row down from its frame rows, a whole row of values at a time, which the compiler
// turns into vector code.
template <int kTaps>
void Down(const std::uint16_t* __restrict weights, int width, const std::uint16_t* __restrict in,
          std::uint8_t* __restrict dst) {
  for (int x = 0; x < width; ++x) {
    std::uint32_t sum = kWeightOne * kWeightOne / 2;
    for (int k = 0; k < kTaps; ++k)
      sum += std::uint32_t{weights[k]} * in[std::size_t{1} * width * k + x];
    dst[x] = static_cast<std::uint8_t>(sum >> 16);
  }
}

}  // namespace

YuvScaler::YuvScaler(int out_width, int out_height)
    : out_width_(out_width), out_height_(out_height), axes_(kMostTaps) {
  if (out_width % 2 != 0 || out_height % 2 != 0) {
    throw pc::Fault("a 4:2:0 picture has an even size");
  }
  const std::size_t luma = std::size_t{1} * out_width * out_height;
  picture_.resize(luma * 3 / 2);
  y_ = {out_width, out_height, picture_.data(), {}};
  cb_ = {out_width / 2, out_height / 2, picture_.data() + luma, {}};
  cr_ = {out_width / 2, out_height / 2, picture_.data() + luma * 5 / 4, {}};
}

// Rows whose version stands are as they were.
void YuvScaler::FindChangedRows(int width, int height,
                                std::span<const std::uint32_t> row_versions) {
  const bool comparable = width == width_ && height == height_ &&
                          row_versions.size() == static_cast<std::size_t>(height) &&
                          versions_.size() == row_versions.size();
  changed_.assign(static_cast<std::size_t>(height), 1);
  if (comparable) {
    for (int r = 0; r < height; ++r) changed_[r] = row_versions[r] != versions_[r];
  }
  versions_.assign(row_versions.begin(), row_versions.end());
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    for (Plane* p : {&y_, &cb_, &cr_}) p->rows.resize(std::size_t{1} * p->width * height);
  }
}

// The colour matrix is linear, so it may come before the averaging: once per frame pixel rather
// than once per output pixel, and the planes are then scaled one value at a time.
void YuvScaler::ConvertRow(int width, const std::uint8_t* __restrict rgb, int row) {
  std::uint16_t* __restrict y = y_row_.data();
  std::uint16_t* __restrict cb = cb_row_.data();
  std::uint16_t* __restrict cr = cr_row_.data();
  for (int i = 0; i < width; ++i) {
    const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    y[i] = InSteps(kYFloor, kYr * r + kYg * g + kYb * b);
    cb[i] = InSteps(kChromaZero, kCbR * r + kCbG * g + kCbB * b);
    cr[i] = InSteps(kChromaZero, kCrR * r + kCrG * g + kCrB * b);
  }
  const std::pair<Plane*, const std::uint16_t*> planes[] = {{&y_, y}, {&cb_, cb}, {&cr_, cr}};
  for (const auto& [plane, values] : planes) {
    const ScaleAxis& across = axes_.For(width, plane->width);
    const int out_width = plane->width;
    const std::uint16_t* src = values;
    std::uint16_t* dst = plane->rows.data() + std::size_t{1} * out_width * row;
    WithTaps<kMostTaps>(across.taps, [&]<int kTaps>() {
      Across<kTaps>(across.first.data(), across.weights.data(), out_width, src, dst);
    });
  }
}

void YuvScaler::CopyRow(int from, int to) {
  for (Plane* p : {&y_, &cb_, &cr_}) {
    std::copy_n(p->rows.begin() + std::ptrdiff_t{1} * p->width * from, p->width,
                p->rows.begin() + std::ptrdiff_t{1} * p->width * to);
  }
}

// Only output rows that take from a changed frame row are made again.
void YuvScaler::ScaleDown(Plane& plane, int height) {
  const ScaleAxis& down = axes_.For(height, plane.height);
  for (int y = 0; y < plane.height; ++y) {
    const int first = down.first[y];
    bool stale = false;
    for (int k = 0; k < down.taps; ++k) stale |= changed_[first + k] != 0;
    if (!stale) continue;
    const std::uint16_t* in = plane.rows.data() + std::size_t{1} * plane.width * first;
    const std::uint16_t* w = down.weights.data() + std::size_t{1} * down.taps * y;
    std::uint8_t* dst = plane.out + std::size_t{1} * plane.width * y;
    WithTaps<kMostTaps>(down.taps, [&]<int kTaps>() { Down<kTaps>(w, plane.width, in, dst); });
  }
}

std::span<const std::uint8_t> YuvScaler::Scale(int width, int height,
                                               std::span<const std::uint8_t> rgb,
                                               std::span<const std::uint32_t> row_versions) {
  FindChangedRows(width, height, row_versions);
  for (std::vector<std::uint16_t>* row : {&y_row_, &cb_row_, &cr_row_}) {
    row->resize(static_cast<std::size_t>(width));
  }
  const std::size_t row_bytes = std::size_t{3} * width;
  // A row like the one above it (the double scan makes every other row one) is a copy of it.
  for (int r = 0; r < height; ++r) {
    if (!changed_[r]) continue;
    const std::uint8_t* row = rgb.data() + row_bytes * r;
    if (r > 0 && std::equal(row, row + row_bytes, row - row_bytes)) {
      CopyRow(r - 1, r);
    } else {
      ConvertRow(width, row, r);
    }
  }
  for (Plane* p : {&y_, &cb_, &cr_}) ScaleDown(*p, height);
  return picture_;
}

}  // namespace host
