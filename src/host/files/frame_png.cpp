#include "host/files/frame_png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace host {

namespace {

// Levels by measurement on one run's frames. Palette images at the machine's size: level 1 took
// 13 s of processor time for 279 MB; levels 2 and 3 a quarter more for 7 to 10 % less, level 6
// two thirds more for 16 % less; zlib's level 2, 20 s for 282 MB. RGB at the window's 640 x 480,
// a frame: level 2 2.6 ms for 76 KB, level 1 no faster for 95 KB, 3 and 4 slower; zlib's level
// 2 3.3 ms for 84 KB.
constexpr int kPaletteLevel = 1;
constexpr int kRgbLevel = 2;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One of each level for each encoding thread, kept for its frames.
template <int kLevel>
libdeflate_compressor* Compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kLevel));
  return compressor.get();
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
  Put32(out, static_cast<std::uint32_t>(size));
  const std::size_t typed_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  Put32(out, libdeflate_crc32(0, out.data() + typed_at, size + 4));
}

std::array<std::uint8_t, 4> Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The filter bytes and rows deflate takes. A palette image's rows go as they are: every filter
// tried made the double scan's repeated rows harder to match. An RGB row the same as the one
// above (the window's scaler repeats rows) goes through the Up filter as zeros, which deflate
// matches faster and smaller than the row again; any other row goes as it is.
std::vector<std::uint8_t> FilteredRows(const PngImage& image) {
  const std::size_t row_bytes =
      static_cast<std::size_t>(image.width) * (image.palette.empty() ? 3 : 1);
  const auto height = static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> rows((row_bytes + 1) * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = image.pixels.data() + y * row_bytes;
    std::uint8_t* out = rows.data() + y * (row_bytes + 1);
    const bool repeated =
        image.palette.empty() && y > 0 && std::memcmp(row, row - row_bytes, row_bytes) == 0;
    out[0] = repeated ? 2 : 0;  // Up, None
    if (repeated) {
      std::fill_n(out + 1, row_bytes, 0);
    } else {
      std::copy_n(row, row_bytes, out + 1);
    }
  }
  return rows;
}

bool Encode(const PngImage& image, std::vector<std::uint8_t>& out) {
  const bool paletted = !image.palette.empty();
  libdeflate_compressor* compressor =
      paletted ? Compressor<kPaletteLevel>() : Compressor<kRgbLevel>();
  if (compressor == nullptr) return false;
  const std::vector<std::uint8_t> rows = FilteredRows(image);
  std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const std::size_t deflated_size = libdeflate_zlib_compress(compressor, rows.data(), rows.size(),
                                                             deflated.data(), deflated.size());
  if (deflated_size == 0) return false;

  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  std::array<std::uint8_t, 13> header{};
  const auto w = Be32(static_cast<std::uint32_t>(image.width));
  const auto h = Be32(static_cast<std::uint32_t>(image.height));
  std::copy(w.begin(), w.end(), header.begin());
  std::copy(h.begin(), h.end(), header.begin() + 4);
  header[8] = 8;                 // bits a sample
  header[9] = paletted ? 3 : 2;  // a palette image, or RGB
  PutChunk(out, "IHDR", header.data(), header.size());
  if (paletted) PutChunk(out, "PLTE", image.palette.data(), image.palette.size());
  if (image.pixel_width != image.pixel_height) {
    // pHYs counts pixels per unit, so the wider pixel is the one with fewer per unit.
    std::array<std::uint8_t, 9> phys{};
    const auto x = Be32(static_cast<std::uint32_t>(image.pixel_height));
    const auto y = Be32(static_cast<std::uint32_t>(image.pixel_width));
    std::copy(x.begin(), x.end(), phys.begin());
    std::copy(y.begin(), y.end(), phys.begin() + 4);
    PutChunk(out, "pHYs", phys.data(), phys.size());
  }
  PutChunk(out, "IDAT", deflated.data(), deflated_size);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace

bool EncodeFramePng(const PngImage& image, std::vector<std::uint8_t>& out, std::string& error) {
  const std::size_t bytes_a_pixel = image.palette.empty() ? 3 : 1;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != bytes_a_pixel * static_cast<std::size_t>(image.width) *
                                 static_cast<std::size_t>(image.height)) {
    error = "the picture is not " + std::to_string(image.width) + " x " +
            std::to_string(image.height) + " pixels";
    return false;
  }
  try {
    if (Encode(image, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  error = "out of memory";
  return false;
}

bool WriteFramePng(FILE* stream, const PngImage& image, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeFramePng(image, bytes, error)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) return true;
  error = "write error";
  return false;
}

}  // namespace host
