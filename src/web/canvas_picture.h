// The picture on the page's canvas: the newest frame whose time has come, brought to the canvas's
// size in device pixels by the same scaler the window and the stills use, as RGBA for the
// canvas's image data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/frame_scaler.h"
#include "host/frame_slot.h"

namespace web {

class CanvasPicture {
 public:
  // Scales `frame` to width x height; the RGBA bytes are then in rgba().
  void Show(const host::ShownFrame& frame, int width, int height);
  // Shows the newest frame of `slot` due by `presented`, or the one shown before at a new size.
  // Whether the picture changed.
  bool Update(host::FrameSlot& slot, pc::Nanos presented, int width, int height);

  const std::uint8_t* rgba() const { return rgba_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Scale();

  host::ShownFrame frame_;
  bool have_frame_ = false;
  std::unique_ptr<host::FrameScaler> scaler_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint8_t> rgba_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace web
