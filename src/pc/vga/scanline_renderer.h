// Draws the displayed picture one scan line at a time, from video memory, the CRTC's addressing,
// the attribute controller and the DAC as they stand when the beam reaches the line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/vga/vga_dac.h"
#include "pc/vga/vga_memory.h"
#include "pc/vga/vga_registers.h"

namespace pc {

enum class LineContent : std::uint8_t { kBlack, kOverscan, kColor256 };

// What the beam fetches for one scan line.
struct LineFetch {
  LineContent content = LineContent::kBlack;
  std::uint32_t counter = 0;  // the CRTC address counter at the first character clock
  int pan_pixels = 0;         // 0..3
  int chars = 0;              // displayed character clocks

  bool operator==(const LineFetch&) const = default;
};

class ScanlineRenderer {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 400;
  static constexpr int kRowBytes = kWidth * 3;
  static constexpr int kMaxChars = kWidth / 4;

  ScanlineRenderer(const VideoMemory& memory, const CrtcRegisters& crtc,
                   const AttributeRegisters& attr, const Dac& dac);

  // The DAC, the PEL mask or the attribute palette changed.
  void PaletteChanged() { palette_stale_ = true; }
  // `unchanged`: neither memory nor a register was written since the previous scan line.
  // `next_repeats`: the next scan line is due to show the same pixel row.
  void Draw(int row, const LineFetch& fetch, bool unchanged, bool next_repeats);
  void BlankFrom(int row);

  std::span<const std::uint8_t> frame() const {
    return {rgb_.data(), std::size_t{kRowBytes} * kHeight};
  }
  // For each row, a count of the writes to its bytes: a row whose count stands has not changed.
  std::span<const std::uint32_t> row_versions() const { return row_versions_; }

 private:
  // Names the bytes of a row: each conversion makes a new name, a copy of a row takes its name,
  // anything else (black, the border) is no conversion at all.
  static constexpr std::uint64_t kNoContent = 0;
  // What a row was last converted from, so that the next frame can tell whether its RGB bytes
  // still stand: the pixel groups it fetched, how many, and the palette then in force.
  struct RowSource {
    std::uint64_t content = kNoContent;  // the conversion it produced
    std::uint32_t palette_version = 0;
    int chars = 0;
    std::array<std::uint32_t, kMaxChars> groups;
  };
  void RebuildPalette();
  void DrawColor256(int row, std::uint8_t* out, std::uint8_t* twin, const LineFetch& fetch);
  bool StillShows(int row, const std::uint32_t* groups, int chars) const;
  template <typename AddressOf>
  void Fetch(const LineFetch& fetch, int chars, AddressOf address_of, std::uint32_t* groups) const;
  void FillRow(std::uint8_t* out, std::uint32_t rgb);

  const VideoMemory& memory_;
  const CrtcRegisters& crtc_;
  const AttributeRegisters& attr_;
  const Dac& dac_;

  std::vector<std::uint8_t> rgb_;
  std::array<std::uint32_t, 256> palette_{};  // pixel value to packed RGB, all mapping applied
  bool palette_stale_ = true;
  std::uint32_t palette_version_ = 1;  // counts the rebuilds that changed palette_
  std::vector<RowSource> sources_;
  std::array<std::uint64_t, kHeight> content_{};
  std::uint64_t last_content_ = kNoContent;
  int last_row_ = -2;
  int prefilled_row_ = -1;
  std::array<bool, kHeight> row_black_{};
  std::array<std::uint32_t, kHeight> row_versions_{};
  LineFetch last_fetch_;
};

}  // namespace pc
