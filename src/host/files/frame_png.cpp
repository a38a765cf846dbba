#include "host/files/frame_png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>

namespace host {

namespace {

// A whole run's frames at level 1 took 13 s of processor time for 279 MB; levels 2 and 3 a
// quarter more for 7 to 10 % less, level 6 two thirds more for 16 % less; zlib's level 2, 20 s
// for 282 MB.
constexpr int kDeflateLevel = 1;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* Compressor() {
  // One for each encoding thread, kept for its frames.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kDeflateLevel));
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

}  // namespace

// Rows without a filter (a 0 before each): every filter tried made the double scan's repeated
// rows harder to match.
bool EncodeFramePng(const PngImage& image, std::vector<std::uint8_t>& out) {
  libdeflate_compressor* compressor = Compressor();
  if (compressor == nullptr) return false;
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> rows((width + 1) * height);
  for (std::size_t y = 0; y < height; ++y) {
    rows[y * (width + 1)] = 0;
    std::copy_n(image.pixels.data() + y * width, width, rows.data() + y * (width + 1) + 1);
  }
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
  header[8] = 8;  // bits a palette index
  header[9] = 3;  // a palette image
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "PLTE", image.palette.data(), image.palette.size());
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

}  // namespace host
