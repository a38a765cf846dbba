// PNG files through libpng: the beam view's frames as RGB, the intro's pictures as paletted
// images. The frames a run writes by the thousand go through frame_png.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace host {

struct PngImage {
  int width = 0;
  int height = 0;
  // Three bytes a pixel (R, G, B) when `palette` is empty, else one palette index a pixel.
  std::span<const std::uint8_t> pixels;
  std::span<const std::uint8_t> palette;  // up to 256 x (R, G, B), 8-bit components
  // Shape of one pixel, width to height, for viewers that honour it.
  int pixel_width = 1;
  int pixel_height = 1;
};

enum class PngCompression { kFast, kSmall };

bool WritePng(FILE* stream, const PngImage& image, PngCompression compression, std::string& error);
// The same file's bytes, appended to `out`.
bool EncodePng(const PngImage& image, PngCompression compression, std::vector<std::uint8_t>& out,
               std::string& error);

// A frame of the display is seen at 4:3 whatever its size: a pixel of a 320 x 400 frame is 5:3
// wide, one of a 720 x 400 text frame 20:27.
struct PixelShape {
  int width;
  int height;
};
PixelShape FramePixelShape(int frame_width, int frame_height);

}  // namespace host
