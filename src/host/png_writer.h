// PNG files through libpng: the machine's frames as RGB, the intro's pictures as paletted images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace host {

struct PngImage {
  int width = 0;
  int height = 0;
  // Three bytes a pixel (R, G, B) when `palette` is empty, else one palette index a pixel.
  std::span<const std::uint8_t> pixels;
  std::span<const std::uint8_t> palette;  // 256 x (R, G, B), 8-bit components
  // Shape of one pixel, width to height, for viewers that honour it.
  int pixel_width = 1;
  int pixel_height = 1;
};

enum class PngCompression { kFast, kSmall };

bool WritePng(FILE* stream, const PngImage& image, PngCompression compression, std::string& error);

// The display's frame of 320 x 400 scan lines is seen at 4:3, so each pixel is 5:3 wide.
inline constexpr int kFramePixelWidth = 5;
inline constexpr int kFramePixelHeight = 3;

}  // namespace host
