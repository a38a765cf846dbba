#include "web/canvas_picture.h"

namespace web {

void CanvasPicture::Show(const host::ShownFrame& frame, int width, int height) {
  frame_ = frame;
  have_frame_ = true;
  width_ = width;
  height_ = height;
  Scale();
}

bool CanvasPicture::Update(host::FrameSlot& slot, pc::Nanos presented, int width, int height) {
  const bool resized = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  if (!slot.TakeDue(presented, frame_) && !(resized && have_frame_)) return false;
  have_frame_ = true;
  Scale();
  return true;
}

// The canvas takes four bytes a pixel; its alpha stays opaque.
void CanvasPicture::Scale() {
  if (!scaler_ || scaler_->out_width() != width_ || scaler_->out_height() != height_) {
    scaler_ = std::make_unique<host::FrameScaler>(width_, height_);
    rgba_.assign(std::size_t{4} * width_ * height_, 0xFF);
  }
  rgb_.resize(scaler_->out_bytes());
  scaler_->Scale(frame_.width, frame_.height, frame_.rgb, rgb_.data());
  const std::size_t pixels = std::size_t{1} * width_ * height_;
  const std::uint8_t* from = rgb_.data();
  std::uint8_t* to = rgba_.data();
  for (std::size_t p = 0; p < pixels; ++p, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
}

}  // namespace web
