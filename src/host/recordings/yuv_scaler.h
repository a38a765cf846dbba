// Frames of either size as a video's pictures: YUV 4:2:0 at one output size, the BT.601 matrix
// with limited range (Y 16..235, Cb and Cr 16..240), as encoders take them without converting.
// Each output pixel is the average of the frame pixels it covers, weighted by how much of it
// each covers, and each chroma sample the same over its two by two output pixels. Where the
// output is a whole multiple of the frame, every frame pixel is a sharp block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/core/scale_axis.h"

namespace host {

class YuvScaler {
 public:
  // Even sizes, as 4:2:0 needs.
  YuvScaler(int out_width, int out_height);

  int out_width() const { return out_width_; }
  int out_height() const { return out_height_; }
  // The Y plane, then Cb and Cr at half the width and half the height.
  std::size_t out_bytes() const { return picture_.size(); }

  // The picture of a frame of width x height pixels of R, G, B. `row_versions`, one a row (or
  // empty: every row new), change whenever a row's bytes may have changed since the last call;
  // only what the changed rows reach is worked out again.
  std::span<const std::uint8_t> Scale(int width, int height, std::span<const std::uint8_t> rgb,
                                      std::span<const std::uint32_t> row_versions = {});

 private:
  // One plane: each frame row taken to the plane's width, in 1/256 steps of a code value.
  struct Plane {
    int width = 0;
    int height = 0;
    std::uint8_t* out = nullptr;  // in picture_
    std::vector<std::uint16_t> rows;
  };

  // Which frame rows are not as they were the last time.
  void FindChangedRows(int width, int height, std::span<const std::uint32_t> row_versions);
  void ConvertRow(int width, const std::uint8_t* rgb, int row);
  void CopyRow(int from, int to);
  void ScaleDown(Plane& plane, int height);

  int out_width_;
  int out_height_;
  std::vector<std::uint8_t> picture_;
  Plane y_, cb_, cr_;
  ScaleAxes axes_;
  int width_ = 0;  // of the last frame
  int height_ = 0;
  std::vector<std::uint32_t> versions_;  // as of the last frame
  std::vector<std::uint8_t> changed_;    // a flag for each frame row
  std::vector<std::uint16_t> y_row_, cb_row_, cr_row_;
};

}  // namespace host
