#include "pc/vga/scanline_renderer.h"

#include <algorithm>
#include <cstring>

namespace pc {

ScanlineRenderer::ScanlineRenderer(const VideoMemory& memory, const CrtcRegisters& crtc,
                                   const AttributeRegisters& attr, const Dac& dac)
    : memory_(memory), crtc_(crtc), attr_(attr), dac_(dac), rgb_(std::size_t{kRowBytes} * kHeight + 4) {}

// In 8-bit colour each nibble of a pixel still passes through the attribute palette before the
// two are joined into the DAC index; folding that and the PEL mask into one table leaves a single
// lookup per pixel.
void ScanlineRenderer::RebuildPalette() {
  std::array<std::uint8_t, 16> nibble;
  for (int i = 0; i < 16; ++i) nibble[i] = attr_.palette(i) & 0x0F;
  const std::uint8_t mask = dac_.pel_mask();
  for (int i = 0; i < 256; ++i) {
    const int index = (nibble[i >> 4] << 4 | nibble[i & 0x0F]) & mask;
    palette_[i] = dac_.rgb(index);
  }
  palette_stale_ = false;
}

void ScanlineRenderer::Draw(int row, const LineFetch& fetch, bool unchanged) {
  if (palette_stale_) {
    RebuildPalette();
    unchanged = false;
  }
  std::uint8_t* out = rgb_.data() + std::size_t{kRowBytes} * row;
  // Every pixel row of the picture spans two or more scan lines of identical content.
  if (unchanged && row == last_row_ + 1 && fetch == last_fetch_) {
    std::memcpy(out, out - kRowBytes, kRowBytes);
  } else {
    switch (fetch.content) {
      case LineContent::kBlack:
        std::memset(out, 0, kRowBytes);
        break;
      case LineContent::kOverscan:
        FillRow(out, dac_.rgb(attr_.overscan() & dac_.pel_mask()));
        break;
      case LineContent::kColor256:
        DrawColor256(out, fetch);
        break;
    }
  }
  last_row_ = row;
  last_fetch_ = fetch;
}

void ScanlineRenderer::BlankFrom(int row) {
  if (row >= kHeight) return;
  std::memset(rgb_.data() + std::size_t{kRowBytes} * row, 0, std::size_t{kRowBytes} * (kHeight - row));
  last_row_ = -2;
}

void ScanlineRenderer::FillRow(std::uint8_t* out, std::uint32_t rgb) {
  for (int x = 0; x < kWidth; ++x) std::memcpy(out + 3 * x, &rgb, 4);
}

// Each character clock fetches the four plane bytes at one address: four pixels. A panned line
// starts up to three pixels into its first fetch, so one more fetch is made.
void ScanlineRenderer::DrawColor256(std::uint8_t* out, const LineFetch& fetch) {
  const int chars = std::min(fetch.chars, kMaxChars);
  std::array<std::uint32_t, kMaxChars + 1> fetched;
  const std::uint32_t* planes = memory_.words();
  for (int k = 0; k <= chars; ++k) fetched[k] = planes[crtc_.MemoryAddress(fetch.counter + k)];

  // One table load and one unaligned 4-byte store per pixel; each store's fourth byte is
  // overwritten by the next pixel.
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(fetched.data()) + fetch.pan_pixels;
  const int width = chars * 4;
  for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, &palette_[pixels[x]], 4);
  if (width < kWidth) std::memset(out + 3 * width, 0, std::size_t{3} * (kWidth - width));
}

}  // namespace pc
