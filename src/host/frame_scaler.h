// Frames of either size brought to one output size for a video: each output pixel is the average
// of the frame pixels it covers, weighted by how much of it each covers. Where the output is a
// whole multiple of the frame, that is a plain enlargement with every pixel a sharp block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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
  // For each output index, the first source index it covers and the weights (out of 256) of
  // that source index and the ones after it.
  struct Axis {
    int from = 0;
    int to = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::uint16_t> weights;  // `count` of them per output index, in order
    std::vector<int> offset;             // where each output index's weights begin
  };
  static Axis MakeAxis(int from, int to);
  const Axis& AxisFor(std::vector<Axis>& cache, int from, int to);

  int out_width_;
  int out_height_;
  std::vector<Axis> across_;
  std::vector<Axis> down_;
  std::vector<std::uint16_t> rows_;  // the frame's rows already taken to the output width
};

}  // namespace host
