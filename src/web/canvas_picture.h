// The picture on the page's canvas: the newest frame whose time has come, or the beam view's
// picture of it, brought to the canvas's size in device pixels by the same scaler as the window's
// picture and its stills, as RGBA for the canvas's image data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/core/beam_view/beam_picture.h"
#include "host/core/frame_scaler.h"
#include "host/core/frame_slot.h"

namespace web {

class CanvasPicture {
 public:
  // Shows `frame` at width x height.
  void Show(const host::ShownFrame& frame, int width, int height);
  // Takes the newest frame of `slot` due by `presented`; false when none newer is due.
  bool Take(host::FrameSlot& slot, pc::Nanos presented);
  // Brings the picture to width x height: the frame taken, or `beam` (the frame inside its raster
  // with its marks, known by `beam_serial`) in its place. Scales only what changed.
  void Draw(int width, int height, const host::BeamPicture* beam, std::uint64_t beam_serial);

  // Counts the pictures made, so that the page puts up only new ones.
  std::uint64_t serial() const { return serial_; }
  const std::uint8_t* rgba() const { return rgba_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The frame on the canvas (under the beam view's picture, when that is shown).
  const host::ShownFrame& frame() const { return frame_; }
  bool has_frame() const { return have_frame_; }

 private:
  void Scale(int width, int height, std::span<const std::uint8_t> rgb);

  host::ShownFrame frame_;
  host::ShownFrame taken_;
  bool have_frame_ = false;
  bool frame_drawn_ = false;  // the frame taken is what the picture shows
  std::uint64_t beam_drawn_ = 0;
  std::unique_ptr<host::FrameScaler> scaler_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint8_t> rgba_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace web
