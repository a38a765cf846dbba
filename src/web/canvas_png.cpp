#include "web/canvas_png.h"

#include <emscripten.h>

#include <cstdlib>

namespace web {

namespace {

// Returns the PNG file's bytes from malloc, their count in *size.
EM_JS(std::uint8_t*, EncodePng, (const std::uint8_t* rgb, int width, int height, int* size), {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const image = new ImageData(width, height);
  for (let p = 0, from = rgb; p < width * height; ++p, from += 3) {
    image.data[4 * p] = HEAPU8[from];
    image.data[4 * p + 1] = HEAPU8[from + 1];
    image.data[4 * p + 2] = HEAPU8[from + 2];
    image.data[4 * p + 3] = 255;
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
  const text = atob(canvas.toDataURL('image/png').split(',')[1]);
  const at = _malloc(text.length);
  for (let i = 0; i < text.length; ++i) HEAPU8[at + i] = text.charCodeAt(i);
  HEAP32[size >> 2] = text.length;
  return at;
});

}  // namespace

std::vector<std::uint8_t> CanvasPng(int width, int height, std::span<const std::uint8_t> rgb) {
  if (rgb.empty()) return {};
  int size = 0;
  std::uint8_t* bytes = EncodePng(rgb.data(), width, height, &size);
  std::vector<std::uint8_t> png(bytes, bytes + size);
  std::free(bytes);
  return png;
}

}  // namespace web
