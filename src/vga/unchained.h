// The scroller's 640-pixel-wide unchained layout: pixel (x, y) lies in plane x mod 4 at byte
// y * 160 + x div 4. Once the pixels are in, nothing moves them again: the CRTC start address, the
// pel panning, the line compare and the maximum scan line do the scrolling, splitting and
// stretching, and the latches copy glyphs four pixels per byte.
#pragma once

#include <cstdint>

#include "pc/program_face.h"
#include "vga/vga_layer.h"

namespace vga {

inline constexpr std::uint16_t kVirtualRowBytes = 160;  // 640 pixels over four planes
inline constexpr std::uint16_t kFrameScanLines = 400;
inline constexpr std::uint8_t kMaxScanLineLimit = 31;

// Sequencer 02h, map mask: bit n enables plane n.
inline constexpr std::uint8_t kMapMaskIndex = 0x02;
inline constexpr std::uint8_t kAllPlanes = 0x0F;
// Sequencer 04h, memory mode: bit 3 is Chain 4.
inline constexpr std::uint8_t kMemoryModeIndex = 0x04;
inline constexpr std::uint8_t kChain4 = 0x08;
// Graphics controller 05h, graphics mode: bit 6 256-colour shift, bit 3 read mode, bits 0-1
// write mode.
inline constexpr std::uint8_t kGraphicsModeIndex = 0x05;
inline constexpr std::uint8_t kShift256 = 0x40;
// CRTC 07h, overflow: bit 4 is line compare bit 8.
inline constexpr std::uint8_t kOverflowIndex = 0x07;
inline constexpr std::uint8_t kLineCompareBit8 = 0x10;
// CRTC 09h, maximum scan line: bit 6 is line compare bit 9, bits 0-4 the row height less one.
inline constexpr std::uint8_t kMaxScanLineIndex = 0x09;
inline constexpr std::uint8_t kLineCompareBit9 = 0x40;
// CRTC 0Ch/0Dh, start address high/low.
inline constexpr std::uint8_t kStartHighIndex = 0x0C;
inline constexpr std::uint8_t kStartLowIndex = 0x0D;
// CRTC 13h, offset: the row length in units of 8 pixels here.
inline constexpr std::uint8_t kOffsetIndex = 0x13;
// CRTC 14h, underline location: bit 6 is double-word addressing.
inline constexpr std::uint8_t kUnderlineIndex = 0x14;
inline constexpr std::uint8_t kDoubleWord = 0x40;
// CRTC 17h, mode control: bit 6 is byte addressing (word mode off).
inline constexpr std::uint8_t kModeControlIndex = 0x17;
inline constexpr std::uint8_t kByteMode = 0x40;
// CRTC 18h, line compare bits 0-7.
inline constexpr std::uint8_t kLineCompareIndex = 0x18;
// Attribute 10h, mode control: bit 5 is pixel panning mode (no panning below the split).
inline constexpr std::uint8_t kAttrModeControlIndex = 0x10;
inline constexpr std::uint8_t kPanningCompatible = 0x20;
// Attribute 13h, horizontal pel panning.
inline constexpr std::uint8_t kAttrPanningIndex = 0x13;
// An attribute index with bit 5 set hands the palette back to the display.
inline constexpr std::uint8_t kAttrPaletteOn = 0x20;

class Unchained {
 public:
  explicit Unchained(VgaLayer& vga) : vga_(vga), face_(vga.face()) {}

  void ClearPlanes();
  void SetWideUnchained();

  void SetWriteMode(std::uint16_t read_mode, std::uint16_t write_mode);
  void LatchCopyOn();
  void LatchCopyOff();

  void PutPixelX(std::uint16_t x, std::uint16_t y, std::uint16_t colour);

  void SetDisplayStart(std::uint16_t x, std::uint16_t y);
  void SetSplitLine(std::uint16_t line);
  void SetMaxScanLine(std::uint16_t value);

 private:
  // These three are a line's worth of port work each, as an assembler macro is: their accesses
  // are placed at the line that uses them.
  // An index and its data in one 16-bit access: index in the low byte.
  void OutIndexed16(std::uint16_t port, std::uint8_t index, std::uint8_t value,
                    pc::CodeSite at = pc::CodeSite::Here());
  // Reads the register already selected at `index_port`, changes it and writes it back.
  void ModifySelected(std::uint16_t index_port, std::uint8_t set, std::uint8_t clear,
                      pc::CodeSite at = pc::CodeSite::Here());
  void ModifyRegister(std::uint16_t index_port, std::uint8_t index, std::uint8_t set,
                      std::uint8_t clear, pc::CodeSite at = pc::CodeSite::Here());

  VgaLayer& vga_;
  pc::ProgramFace& face_;
};

}  // namespace vga
