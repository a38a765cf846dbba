#include "web/canvas_picture.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <utility>

namespace web {

namespace {

// Four pixels a step: twelve bytes spread into sixteen, the fourth of each opaque. The last
// group is done byte by byte, so that no load reaches past the picture.
void RgbToRgba(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  std::size_t p = 0;
#if defined(__wasm_simd128__)
  const v128_t spread = wasm_i8x16_make(0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
  const v128_t opaque = wasm_u32x4_splat(0xFF000000u);
  for (; p + 5 <= pixels; p += 4, from += 12, to += 16) {
    wasm_v128_store(to, wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(from), spread), opaque));
  }
#endif
  for (; p < pixels; ++p, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0xFF;
  }
}

}  // namespace

void CanvasPicture::Show(const host::ShownFrame& frame, int width, int height) {
  frame_ = frame;
  have_frame_ = true;
  frame_drawn_ = false;
  Draw(width, height, nullptr, 0);
}

bool CanvasPicture::Take(host::FrameSlot& slot, pc::Nanos presented) {
  if (!slot.TakeDue(presented, taken_)) return false;
  // A still screen sends the same frame again and again; it is on the canvas already.
  const bool same = have_frame_ && taken_.width == frame_.width && taken_.rgb == frame_.rgb;
  std::swap(frame_, taken_);
  have_frame_ = true;
  if (!same) frame_drawn_ = false;
  return true;
}

void CanvasPicture::Draw(int width, int height, const host::BeamPicture* beam,
                         std::uint64_t beam_serial) {
  const bool resized = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  if (beam) {
    if (resized || beam_serial != beam_drawn_) Scale(beam->width, beam->height, beam->rgb);
    beam_drawn_ = beam_serial;
    frame_drawn_ = false;
    return;
  }
  beam_drawn_ = 0;
  if (have_frame_ && (resized || !frame_drawn_)) {
    Scale(frame_.width, frame_.height, frame_.rgb);
    frame_drawn_ = true;
  }
}

// The canvas takes four bytes a pixel, the last one its opacity.
void CanvasPicture::Scale(int width, int height, std::span<const std::uint8_t> rgb) {
  if (!scaler_ || scaler_->out_width() != width_ || scaler_->out_height() != height_) {
    scaler_ = std::make_unique<host::FrameScaler>(width_, height_);
    rgba_.resize(std::size_t{4} * width_ * height_);
  }
  rgb_.resize(scaler_->out_bytes());
  scaler_->Scale(width, height, rgb, rgb_.data());
  RgbToRgba(rgb_.data(), rgba_.data(), std::size_t{1} * width_ * height_);
  ++serial_;
}

}  // namespace web
