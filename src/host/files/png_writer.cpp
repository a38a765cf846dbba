#include "host/files/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <new>
#include <numeric>

namespace host {

PixelShape FramePixelShape(int frame_width, int frame_height) {
  const int across = 4 * frame_height;
  const int down = 3 * frame_width;
  const int common = std::gcd(across, down);
  return {across / common, down / common};
}

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

// The beam view's frames, a few to a page. Their pictures are flat colours and rows repeated by
// the double scan: long matches one pixel or one row back, which deflate's fastest levels find
// as well as its slowest. Level 2 takes no longer than level 1 and makes files a tenth smaller;
// level 3 and above cost a quarter more time and more for a few percent.
constexpr int kFrameDeflateLevel = 2;

// `connect` points libpng at where the bytes go.
template <typename Connect>
bool Encode(const PngImage& image, PngCompression compression, std::string& error,
            Connect connect) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  connect(png);
  if (compression == PngCompression::kFast) {
    png_set_compression_level(png, kFrameDeflateLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_compression_level(png, Z_BEST_COMPRESSION);
  }
  const bool paletted = !image.palette.empty();
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletted) {
    png_color colours[256];
    const int count = static_cast<int>(image.palette.size() / 3);
    for (int i = 0; i < count; ++i) {
      colours[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    }
    png_set_PLTE(png, info, colours, count);
  }
  if (image.pixel_width != image.pixel_height) {
    // pHYs counts pixels per unit, so the wider pixel is the one with fewer per unit.
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.pixel_height),
                 static_cast<png_uint_32>(image.pixel_width), PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * (paletted ? 1 : 3);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * row_bytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(FILE* stream, const PngImage& image, PngCompression compression, std::string& error) {
  return Encode(image, compression, error, [stream](png_structp png) { png_init_io(png, stream); });
}

bool EncodePng(const PngImage& image, PngCompression compression, std::vector<std::uint8_t>& out,
               std::string& error) {
  return Encode(image, compression, error,
                [&out](png_structp png) { png_set_write_fn(png, &out, AppendToVector, NoFlush); });
}

}  // namespace host
