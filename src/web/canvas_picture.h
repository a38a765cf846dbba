// The picture on the page's canvas: the newest frame whose time has come, brought to the canvas's
// size in device pixels by the same scaler as the window's picture and its stills, as RGBA for
// the canvas's image data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/core/frame_scaler.h"
#include "host/core/frame_slot.h"

namespace web {

class CanvasPicture {
 public:
  // Shows `frame` at width x height.
  void Show(const host::ShownFrame& frame, int width, int height);
  // Takes the newest frame of `slot` due by `presented`, and scales what is shown when it or the
  // size changed.
  void Update(host::FrameSlot& slot, pc::Nanos presented, int width, int height);

  // Counts the pictures made, so that the page puts up only new ones.
  std::uint64_t serial() const { return serial_; }
  const std::uint8_t* rgba() const { return rgba_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  const host::ShownFrame& frame() const { return frame_; }

 private:
  void Scale();

  host::ShownFrame frame_;
  host::ShownFrame taken_;
  bool have_frame_ = false;
  std::unique_ptr<host::FrameScaler> scaler_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint8_t> rgba_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace web
