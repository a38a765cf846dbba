// Frames of either size brought to one output size in R, G, B, for the window, its stills and the
// page: each output pixel is the average of the frame pixels it covers, weighted by how much of
// it each covers. Where the output is a whole multiple of the frame, that is a plain enlargement
// with every pixel a sharp block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/core/scale_axis.h"

namespace host {

class FrameScaler {
 public:
  FrameScaler(int out_width, int out_height);

  int out_width() const { return out_width_; }
  int out_height() const { return out_height_; }
  std::size_t out_bytes() const { return std::size_t{3} * out_width_ * out_height_; }

  // `rgb` is width x height pixels of R, G, B; `out` receives out_bytes().
  void Scale(int width, int height, std::span<const std::uint8_t> rgb, std::uint8_t* out);

 private:
  template <int kTaps>
  void Across(const ScaleAxis& axis, int height, const std::uint8_t* rgb, int width);
  template <int kTaps>
  void DownThenRepeat(const ScaleAxis& down, int times, const std::uint8_t* rgb, int width,
                      std::uint8_t* out);
  template <int kTaps>
  void Down(const ScaleAxis& axis, std::uint8_t* out) const;

  int out_width_;
  int out_height_;
  ScaleAxes axes_;
  std::vector<std::uint16_t> rows_;  // the frame's rows already taken to the output width
  std::vector<std::uint8_t> row_;    // one row blended down, at the frame's width
};

}  // namespace host
