// Draws the displayed picture one scan line at a time, from video memory, the CRTC's addressing,
// the attribute controller and the DAC as they stand when the beam reaches the line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/vga/store_marks.h"
#include "pc/vga/text_renderer.h"
#include "pc/vga/vga_dac.h"
#include "pc/vga/vga_memory.h"
#include "pc/vga/vga_registers.h"

namespace pc {

enum class LineContent : std::uint8_t { kBlack, kOverscan, kColor256, kText };

// What the beam fetches for one scan line.
// Kept to 16 bytes: the beam compares it with the previous line's on every line.
struct LineFetch {
  LineContent content = LineContent::kBlack;
  // Text only: dots a character, the row scan counter, and the blink clocks' phases.
  std::uint8_t dots_per_char = 8;
  std::uint8_t row_scan = 0;
  bool cursor_on : 1 = false;
  bool blink_on : 1 = false;
  std::uint32_t counter = 0;  // the CRTC address counter at the first character clock
  int pan_pixels = 0;         // 0..3 in 256-colour graphics, dots 0..8 in text
  int chars = 0;              // displayed character clocks

  bool operator==(const LineFetch&) const = default;
};
static_assert(sizeof(LineFetch) == 16);

class ScanlineRenderer {
 public:
  static constexpr int kWidth = 320;      // a graphics frame
  static constexpr int kTextWidth = 720;  // the widest text frame
  static constexpr int kHeight = 400;
  static constexpr int kRowBytes = kWidth * 3;
  static constexpr int kMaxChars = kWidth / 4;

  ScanlineRenderer(const VideoMemory& memory, StoreMarks& marks, const SequencerRegisters& seq,
                   const CrtcRegisters& crtc, const AttributeRegisters& attr, const Dac& dac);

  // A new frame, `width` pixels wide: 320 for graphics, up to 720 for text. A line of the other
  // kind is still drawn as the card shows it, taken across the frame's width.
  void BeginFrame(int width);
  // The DAC, the PEL mask or the attribute palette changed.
  void PaletteChanged() { palette_stale_ = true; }
  // `registers_unchanged`: no register was written since the previous scan line.
  // `next_repeats`: the next scan line is due to show the same pixel row.
  void Draw(int row, const LineFetch& fetch, bool registers_unchanged, bool next_repeats);
  // With no register written since the previous scan line: draws `row` if the previous line
  // already drew it (the second line of a doubled pixel row) and nothing it shows was written
  // since, as Draw would, without the fetch Draw is given. False, with nothing done, otherwise.
  bool DrawPrefilled(int row);
  // Off, every graphics line fetches its pixel groups and compares them with what its row was
  // made from, written or not since; the rows come out the same.
  void SetTrustingStoreMarks(bool on) { trusting_marks_ = on; }
  void BlankFrom(int row);

  int width() const { return width_; }
  std::span<const std::uint8_t> frame() const {
    return {rgb_.data(), std::size_t{3} * width_ * kHeight};
  }
  // For each row, a count of the writes to its bytes: a row whose count stands has not changed.
  std::span<const std::uint32_t> row_versions() const { return row_versions_; }

 private:
  // Names the bytes of a row: each conversion makes a new name, a copy of a row takes its name,
  // anything else (black, the border) is no conversion at all.
  static constexpr std::uint64_t kNoContent = 0;
  // What a row was last converted from, so that the next frame can tell whether its RGB bytes
  // still stand: the pixel groups it fetched, how many, and the palette then in force; and how
  // and at which moment they were last fetched, so that a row whose memory nobody wrote since
  // is known to stand without fetching them again.
  struct RowSource {
    std::uint64_t content = kNoContent;  // the conversion it produced
    std::uint32_t palette_version = 0;
    int chars = 0;
    std::array<std::uint32_t, kMaxChars> groups;
    LineFetch fetch;
    int addressing = 0;
    std::uint32_t fetched_at = 0;  // a moment; 0: never
  };
  void RebuildPalette();
  void DrawText(int row, std::uint8_t* out, const LineFetch& fetch);
  void DrawGraphicsStretched(std::uint8_t* out, const LineFetch& fetch);
  void DrawColor256(int row, std::uint8_t* out, std::uint8_t* twin, const LineFetch& fetch,
                    std::uint32_t written);
  bool SameSource(int row, int chars) const;
  std::uint32_t NextMoment();
  int Addressing() const;
  struct Stretch {
    std::uint32_t first = 0;  // a plane offset
    std::uint32_t count = 0;
  };
  Stretch FetchedStretch(const LineFetch& fetch) const;
  template <typename AddressOf>
  void Fetch(const LineFetch& fetch, int chars, AddressOf address_of, std::uint32_t* groups) const;
  const std::uint32_t* FetchGroups(const LineFetch& fetch, std::uint32_t* groups, int& chars) const;
  static void FillRow(std::uint8_t* out, std::uint32_t rgb, int pixels);
  std::size_t row_bytes() const { return std::size_t{3} * width_; }

  const VideoMemory& memory_;
  StoreMarks& marks_;
  const CrtcRegisters& crtc_;
  const AttributeRegisters& attr_;
  const Dac& dac_;
  TextRenderer text_;

  int width_ = kWidth;
  std::vector<std::uint8_t> rgb_;
  std::array<std::uint32_t, 256> palette_{};      // pixel value to packed RGB, all mapping applied
  std::array<std::uint32_t, 16> text_colours_{};  // attribute colour to packed RGB
  std::array<std::uint64_t, kHeight> text_content_{};    // what the text renderer last made a row
  std::array<std::uint8_t, kRowBytes> graphics_line_{};  // a graphics line bound for a text frame
  bool palette_stale_ = true;
  std::uint32_t palette_version_ = 1;  // counts the rebuilds that changed palette_
  std::vector<RowSource> sources_;
  std::array<std::uint64_t, kHeight> content_{};
  std::uint64_t last_content_ = kNoContent;
  int last_row_ = -2;
  int prefilled_row_ = -1;
  Stretch prefilled_stretch_;  // what the line that drew it fetched
  std::array<bool, kHeight> row_black_{};
  std::array<std::uint32_t, kHeight> row_versions_{};
  LineFetch last_fetch_;
  std::uint32_t moment_ = 0;  // counts the lines drawn
  bool trusting_marks_ = true;
};

}  // namespace pc
