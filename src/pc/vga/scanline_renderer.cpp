#include "pc/vga/scanline_renderer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace pc {

namespace {

// Four packed pixels (R | G << 8 | B << 16) become twelve bytes in two stores made straight from
// registers (staging them on the stack would stall store forwarding). Rows are 960 bytes, so
// every group starts on a 4-byte boundary.
inline void StoreFourPixels(std::uint8_t* out, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                            std::uint32_t d) {
  const std::uint64_t low = (a | b << 24) | std::uint64_t{b >> 8 | c << 16} << 32;
  const std::uint32_t high = c >> 16 | d << 8;
  std::memcpy(out, &low, sizeof low);
  std::memcpy(out + 8, &high, sizeof high);
}

using ConvertFn = void (*)(const std::uint32_t* groups, int count, const std::uint32_t* palette,
                           std::uint8_t* out, std::uint8_t* twin);

void ConvertPortable(const std::uint32_t* groups, int count, const std::uint32_t* palette,
                     std::uint8_t* out, std::uint8_t* twin) {
  for (int g = 0; g < count; ++g, out += 12) {
    const std::uint32_t four = groups[g];
    const std::uint32_t a = palette[four & 0xFF], b = palette[(four >> 8) & 0xFF],
                        c = palette[(four >> 16) & 0xFF], d = palette[four >> 24];
    StoreFourPixels(out, a, b, c, d);
    if (twin) StoreFourPixels(twin + 12 * g, a, b, c, d);
  }
}

#if defined(__x86_64__)
// The same with one byte shuffle squeezing four 32-bit entries into twelve bytes and one 16-byte
// store per group, whose four spare bytes the next group overwrites; the last group is stored
// exactly so that nothing spills into the row below.
__attribute__((target("sse4.1"))) void ConvertSse41(const std::uint32_t* groups, int count,
                                                    const std::uint32_t* palette, std::uint8_t* out,
                                                    std::uint8_t* twin) {
  if (count == 0) return;
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int g = 0; g < count - 1; ++g, out += 12) {
    const std::uint32_t four = groups[g];
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(palette[four & 0xFF]));
    v = _mm_insert_epi32(v, static_cast<int>(palette[(four >> 8) & 0xFF]), 1);
    v = _mm_insert_epi32(v, static_cast<int>(palette[(four >> 16) & 0xFF]), 2);
    v = _mm_insert_epi32(v, static_cast<int>(palette[four >> 24]), 3);
    v = _mm_shuffle_epi8(v, squeeze);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    if (twin) _mm_storeu_si128(reinterpret_cast<__m128i*>(twin + 12 * g), v);
  }
  ConvertPortable(groups + count - 1, 1, palette, out, twin ? twin + 12 * (count - 1) : nullptr);
}
#elif defined(__wasm_simd128__)
// The SSE4.1 version's shape in WebAssembly's vectors: a swizzle lane outside 0..15 gives a
// zero byte, as a shuffle lane with its top bit set does there.
void ConvertSimd128(const std::uint32_t* groups, int count, const std::uint32_t* palette,
                    std::uint8_t* out, std::uint8_t* twin) {
  if (count == 0) return;
  const v128_t squeeze = wasm_i8x16_make(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int g = 0; g < count - 1; ++g, out += 12) {
    const std::uint32_t four = groups[g];
    const v128_t v =
        wasm_i8x16_swizzle(wasm_u32x4_make(palette[four & 0xFF], palette[(four >> 8) & 0xFF],
                                           palette[(four >> 16) & 0xFF], palette[four >> 24]),
                           squeeze);
    wasm_v128_store(out, v);
    if (twin) wasm_v128_store(twin + 12 * g, v);
  }
  ConvertPortable(groups + count - 1, 1, palette, out, twin ? twin + 12 * (count - 1) : nullptr);
}
#endif

// WebAssembly has no run-time choice: a module either has the vector instructions or fails to
// load, so the page's build takes its version at compile time.
ConvertFn PickConvert() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("sse4.1")) return ConvertSse41;
#elif defined(__wasm_simd128__)
  return ConvertSimd128;
#endif
  return ConvertPortable;
}

const ConvertFn kConvert = PickConvert();

}  // namespace

ScanlineRenderer::ScanlineRenderer(const VideoMemory& memory, StoreMarks& marks,
                                   const SequencerRegisters& seq, const CrtcRegisters& crtc,
                                   const AttributeRegisters& attr, const Dac& dac)
    : memory_(memory),
      marks_(marks),
      crtc_(crtc),
      attr_(attr),
      dac_(dac),
      text_(memory, seq, crtc, attr),
      rgb_(std::size_t{3} * kTextWidth * kHeight),
      sources_(kHeight) {}

// Rows are laid out at the frame's own width, so a change of width leaves nothing to reuse.
void ScanlineRenderer::BeginFrame(int width) {
  if (width == width_) return;
  width_ = width;
  for (std::uint32_t& version : row_versions_) ++version;
  std::fill(row_black_.begin(), row_black_.end(), false);
  std::fill(content_.begin(), content_.end(), kNoContent);
  last_row_ = -2;
  prefilled_row_ = -1;
}

// In 8-bit colour each nibble of a pixel still passes through the attribute palette before the
// two are joined into the DAC index; folding that and the PEL mask into one table leaves a single
// lookup per pixel. Programs rewrite the DAC with the colours it already holds (a fade at rest, a
// palette set every frame), so only a table that really differs makes older rows stale.
void ScanlineRenderer::RebuildPalette() {
  std::array<std::uint8_t, 16> nibble;
  for (int i = 0; i < 16; ++i) nibble[i] = attr_.palette(i) & 0x0F;
  const std::uint8_t mask = dac_.pel_mask();
  std::array<std::uint32_t, 256> rebuilt;
  for (int i = 0; i < 256; ++i) {
    const int index = (nibble[i >> 4] << 4 | nibble[i & 0x0F]) & mask;
    rebuilt[i] = dac_.rgb(index);
  }
  std::array<std::uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = dac_.rgb(attr_.DacIndexOf(i) & mask);
  if (rebuilt != palette_ || colours != text_colours_) {
    palette_ = rebuilt;
    text_colours_ = colours;
    ++palette_version_;
  }
  palette_stale_ = false;
}

// Whether the row holds, unchanged, a conversion of `chars` pixel groups under today's palette.
bool ScanlineRenderer::SameSource(int row, int chars) const {
  const RowSource& source = sources_[row];
  return content_[row] != kNoContent && source.content == content_[row] &&
         source.palette_version == palette_version_ && source.chars == chars;
}

// A count that outlasts any run; should it ever come round, every stretch and row is taken as
// written and fetched anew.
std::uint32_t ScanlineRenderer::NextMoment() {
  if (moment_ == UINT32_MAX) {
    marks_.Reset();
    for (RowSource& source : sources_) source.fetched_at = 0;
    moment_ = 0;
  }
  return ++moment_;
}

// How the CRTC turns its address counter into plane offsets.
int ScanlineRenderer::Addressing() const {
  if (crtc_.double_word()) return 3;
  if (crtc_.byte_mode()) return 1;
  return crtc_.address_wrap_bit15() ? 2 : 0;
}

// The plane offsets a graphics line fetches lie in one stretch of 1, 2 or 4 times as many
// offsets as it takes groups (a panned line takes one more), from its counter's address on.
ScanlineRenderer::Stretch ScanlineRenderer::FetchedStretch(const LineFetch& fetch) const {
  const auto groups = static_cast<std::uint32_t>(std::min(fetch.chars, kMaxChars) +
                                                 (fetch.pan_pixels != 0 ? 1 : 0));
  if (crtc_.double_word()) return {fetch.counter << 2, 4 * groups};
  if (crtc_.byte_mode()) return {fetch.counter, groups};
  return {fetch.counter << 1, 2 * groups};
}

// Every pixel row spans two or more scan lines of the same content. The first of them is drawn
// into the line below as well, and the lines after it are taken as they stand (or copied from the
// line above) as long as nothing they show was written in between.
void ScanlineRenderer::Draw(int row, const LineFetch& fetch, bool registers_unchanged,
                            bool next_repeats) {
  const std::uint32_t moment = NextMoment();
  bool unchanged = registers_unchanged;
  if (palette_stale_) {
    RebuildPalette();
    unchanged = false;
  }
  std::uint8_t* out = rgb_.data() + row_bytes() * row;
  // A black line needs nothing from memory or the DAC, so one already black stays as it is, from
  // frame to frame: a switched-off screen costs next to nothing.
  if (fetch.content == LineContent::kBlack) {
    last_row_ = row;
    last_fetch_ = fetch;
    prefilled_row_ = -1;
    if (!row_black_[row]) {
      std::memset(out, 0, row_bytes());
      ++row_versions_[row];
    }
    row_black_[row] = true;
    content_[row] = kNoContent;
    return;
  }
  row_black_[row] = false;
  // Each text line is a glyph line of its own; and a line that is not of the frame's kind is
  // rare (a mode set in mid-frame). Neither takes part in the repeats below.
  if (fetch.content == LineContent::kText || width_ != kWidth) {
    last_row_ = row;
    last_fetch_ = fetch;
    prefilled_row_ = -1;
    if (fetch.content == LineContent::kText) {
      DrawText(row, out, fetch);
    } else {
      DrawGraphicsStretched(out, fetch);
      ++row_versions_[row];
      content_[row] = kNoContent;
    }
    return;
  }
  // The line above fetched the same stretch and found no stores in it: one since is marked.
  const bool graphics = fetch.content == LineContent::kColor256;
  const Stretch stretch = graphics ? FetchedStretch(fetch) : Stretch{};
  const bool repeat = trusting_marks_ && unchanged && row == last_row_ + 1 &&
                      fetch == last_fetch_ && !marks_.Marked(stretch.first, stretch.count);
  last_row_ = row;
  last_fetch_ = fetch;
  const bool drawn_already = repeat && prefilled_row_ == row;
  prefilled_row_ = -1;
  if (drawn_already) {
  } else if (repeat) {
    std::memcpy(out, out - kRowBytes, kRowBytes);
    ++row_versions_[row];
    content_[row] = content_[row - 1];
  } else {
    std::uint8_t* twin = next_repeats && row + 1 < kHeight ? out + kRowBytes : nullptr;
    if (fetch.content == LineContent::kOverscan) {
      FillRow(out, dac_.rgb(attr_.overscan() & dac_.pel_mask()), kWidth);
      ++row_versions_[row];
      content_[row] = kNoContent;
    } else {
      DrawColor256(row, out, twin, fetch, marks_.LastWritten(stretch.first, stretch.count, moment));
      if (twin) {
        prefilled_row_ = row + 1;
        prefilled_stretch_ = stretch;
        row_black_[row + 1] = false;
      }
    }
  }
}

// The registers stand, so the line's fetch is the one before it: what Draw finds drawn already.
bool ScanlineRenderer::DrawPrefilled(int row) {
  if (row != prefilled_row_ || row != last_row_ + 1 || palette_stale_ || !trusting_marks_ ||
      marks_.Marked(prefilled_stretch_.first, prefilled_stretch_.count)) {
    return false;
  }
  NextMoment();
  last_row_ = row;
  prefilled_row_ = -1;
  return true;
}

// The text renderer's rows stay its own while nothing else has drawn into them.
void ScanlineRenderer::DrawText(int row, std::uint8_t* out, const LineFetch& fetch) {
  const bool intact = content_[row] != kNoContent && content_[row] == text_content_[row];
  if (text_.Draw(row, fetch, intact, text_colours_.data(), palette_version_, out, width_)) {
    content_[row] = text_content_[row] = ++last_content_;
    ++row_versions_[row];
  }
}

// A graphics line in a text frame: converted at its own 320 pixels, then spread over the frame's.
void ScanlineRenderer::DrawGraphicsStretched(std::uint8_t* out, const LineFetch& fetch) {
  std::uint8_t* line = graphics_line_.data();
  if (fetch.content == LineContent::kOverscan) {
    FillRow(line, dac_.rgb(attr_.overscan() & dac_.pel_mask()), kWidth);
  } else {
    std::array<std::uint32_t, kMaxChars> groups;
    int chars = 0;
    const std::uint32_t* fetched = FetchGroups(fetch, groups.data(), chars);
    std::memset(line, 0, kRowBytes);
    kConvert(fetched, chars, palette_.data(), line, nullptr);
  }
  for (int x = 0; x < width_; ++x) std::memcpy(out + 3 * x, line + 3 * (x * kWidth / width_), 3);
}

void ScanlineRenderer::BlankFrom(int row) {
  if (row >= kHeight) return;
  for (int r = row; r < kHeight; ++r) row_versions_[r] += !row_black_[r];
  std::memset(rgb_.data() + row_bytes() * row, 0, row_bytes() * (kHeight - row));
  std::fill(row_black_.begin() + row, row_black_.end(), true);
  std::fill(content_.begin() + row, content_.end(), kNoContent);
  last_row_ = -2;
  prefilled_row_ = -1;
}

void ScanlineRenderer::FillRow(std::uint8_t* out, std::uint32_t rgb, int pixels) {
  for (int group = 0; group < pixels / 4; ++group, out += 12) {
    StoreFourPixels(out, rgb, rgb, rgb, rgb);
  }
}

// Each character clock fetches the four plane bytes at one address: four pixels. A panned line
// starts up to three pixels into its first fetch and takes the rest from the next one; an unpanned
// one, nearly every line there is, is a plain gather with no joining of neighbours.
template <typename AddressOf>
void ScanlineRenderer::Fetch(const LineFetch& fetch, int chars, AddressOf address_of,
                             std::uint32_t* groups) const {
  // Held in locals: a store through `groups` could otherwise be the fetch's counter for all the
  // compiler knows, and it would be read again after every store.
  const std::uint32_t* planes = memory_.words();
  const std::uint32_t counter = fetch.counter;
  const int shift = 8 * fetch.pan_pixels;
  if (shift == 0) {
    for (int k = 0; k < chars; ++k) groups[k] = planes[address_of(counter + k)];
    return;
  }
  std::uint32_t current = planes[address_of(counter)];
  for (int k = 0; k < chars; ++k) {
    const std::uint32_t next = planes[address_of(counter + k + 1)];
    groups[k] = static_cast<std::uint32_t>((std::uint64_t{next} << 32 | current) >> shift);
    current = next;
  }
}

// Most of a picture stands still from one frame to the next (the lens moves over a still image,
// the scroller moves one band), so a row is converted only when the bytes it fetched or the
// palette differ from what its RGB bytes were made from; the comparison costs a fraction of the
// conversion.
// The addressing mode is decided once per line, not once per fetch. An unpanned byte-mode line
// that does not wrap fetches one run of plane words, which is compared and converted where it
// lies, with no copy; every other line is gathered into `groups`.
const std::uint32_t* ScanlineRenderer::FetchGroups(const LineFetch& fetch, std::uint32_t* groups,
                                                   int& chars) const {
  chars = std::min(fetch.chars, kMaxChars);
  if (crtc_.double_word()) {
    Fetch(
        fetch, chars, [](std::uint32_t c) { return (c << 2) & 0xFFFF; }, groups);
  } else if (crtc_.byte_mode() && fetch.pan_pixels == 0 &&
             fetch.counter + static_cast<std::uint32_t>(chars) <= VideoMemory::kPlaneBytes) {
    return memory_.words() + fetch.counter;
  } else if (crtc_.byte_mode()) {
    Fetch(
        fetch, chars, [](std::uint32_t c) { return c & 0xFFFF; }, groups);
  } else {
    Fetch(
        fetch, chars, [this](std::uint32_t c) { return crtc_.MemoryAddress(c); }, groups);
  }
  return groups;
}

// A row whose groups were fetched, in the same way, after the last store into their stretch
// still shows them; otherwise they are fetched and compared with what the row was made from.
void ScanlineRenderer::DrawColor256(int row, std::uint8_t* out, std::uint8_t* twin,
                                    const LineFetch& fetch, std::uint32_t written) {
  RowSource& source = sources_[row];
  const int chars = std::min(fetch.chars, kMaxChars);
  const int addressing = Addressing();
  const bool same = SameSource(row, chars);
  bool stands = same && trusting_marks_ && source.fetched_at != 0 && written <= source.fetched_at &&
                source.fetch == fetch && source.addressing == addressing;
  std::array<std::uint32_t, kMaxChars> groups;
  const std::uint32_t* fetched = nullptr;
  if (!stands) {
    int fetched_chars = 0;
    fetched = FetchGroups(fetch, groups.data(), fetched_chars);
    stands = same && std::memcmp(source.groups.data(), fetched, sizeof(std::uint32_t) * chars) == 0;
  }
  source.fetch = fetch;
  source.addressing = addressing;
  source.fetched_at = moment_;
  if (stands) {
    if (twin && content_[row + 1] != content_[row]) {
      std::memcpy(twin, out, kRowBytes);
      content_[row + 1] = content_[row];
      ++row_versions_[row + 1];
    }
    return;
  }
  kConvert(fetched, chars, palette_.data(), out, twin);
  ++row_versions_[row];
  if (twin) ++row_versions_[row + 1];
  if (chars < kMaxChars) {
    const std::size_t rest = std::size_t{12} * (kMaxChars - chars);
    std::memset(out + 12 * chars, 0, rest);
    if (twin) std::memset(twin + 12 * chars, 0, rest);
  }
  source.content = ++last_content_;
  source.palette_version = palette_version_;
  source.chars = chars;
  std::memcpy(source.groups.data(), fetched, sizeof(std::uint32_t) * chars);
  content_[row] = source.content;
  if (twin) content_[row + 1] = source.content;
}

}  // namespace pc
