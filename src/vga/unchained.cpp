#include "vga/unchained.h"

namespace vga {

namespace {

constexpr std::uint32_t kWindow = std::uint32_t{kScreenSegment} << 4;
// The last doubleword of each plane is left alone: nothing ever displays it.
constexpr std::uint32_t kClearedDwords = 16383;

constexpr std::uint8_t Low(std::uint16_t v) {
  return static_cast<std::uint8_t>(v);
}
constexpr std::uint8_t High(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void Unchained::OutIndexed16(std::uint16_t port, std::uint8_t index, std::uint8_t value,
                             pc::CodeSite at) {
  face_.Out16(port, static_cast<std::uint16_t>(index | (value << 8)), at);
}

void Unchained::ModifySelected(std::uint16_t index_port, std::uint8_t set, std::uint8_t clear,
                               pc::CodeSite at) {
  const std::uint16_t data_port = index_port + 1;
  const std::uint8_t value = face_.In8(data_port, at);
  face_.Out8(data_port, static_cast<std::uint8_t>((value & ~clear) | set), at);
}

void Unchained::ModifyRegister(std::uint16_t index_port, std::uint8_t index, std::uint8_t set,
                               std::uint8_t clear, pc::CodeSite at) {
  face_.Out8(index_port, index, at);
  ModifySelected(index_port, set, clear, at);
}

void Unchained::ClearPlanes() {
  const pc::Routine routine(face_, "ClearPlanes");
  OutIndexed16(kSequencerPort, kMapMaskIndex, kAllPlanes);
  pc::Memory& mem = face_.memory();
  for (std::uint32_t i = 0; i < kClearedDwords; ++i) mem.Write32(kWindow + 4 * i, 0);
}

void Unchained::SetWideUnchained() {
  const pc::Routine routine(face_, "SetWideUnchained");
  pc::Regs regs;
  regs.ax = 0x0013;  // AH = 00h set video mode, AL = 13h
  face_.Int86(0x10, regs);
  ModifyRegister(kSequencerPort, kMemoryModeIndex, 0, kChain4);
  ModifyRegister(kCrtcPort, kUnderlineIndex, 0, kDoubleWord);
  ModifyRegister(kCrtcPort, kModeControlIndex, kByteMode, 0);
  face_.Out8(kCrtcPort, kOffsetIndex);
  face_.Out8(kCrtcDataPort, kVirtualRowBytes / 2);
  ClearPlanes();
}

void Unchained::SetWriteMode(std::uint16_t read_mode, std::uint16_t write_mode) {
  const pc::Routine routine(face_, "SetWriteMode");
  const auto mode =
      static_cast<std::uint8_t>(kShift256 | ((read_mode & 1) << 3) | (write_mode & 3));
  OutIndexed16(kGraphicsPort, kGraphicsModeIndex, mode);
}

void Unchained::LatchCopyOn() {
  const pc::Routine routine(face_, "LatchCopyOn");
  face_.Out8(kSequencerPort, kMapMaskIndex);
  face_.Out8(kSequencerPort + 1, kAllPlanes);
  SetWriteMode(0, 1);
}

void Unchained::LatchCopyOff() {
  const pc::Routine routine(face_, "LatchCopyOff");
  SetWriteMode(0, 0);
}

void Unchained::PutPixelX(std::uint16_t x, std::uint16_t y, std::uint16_t colour) {
  const pc::Routine routine(face_, "PutPixelX");
  OutIndexed16(kSequencerPort, kMapMaskIndex, static_cast<std::uint8_t>(1u << (x & 3)));
  const auto offset = static_cast<std::uint16_t>(y * kVirtualRowBytes + (x >> 2));
  face_.memory().Write8(kWindow + offset, Low(colour));
}

void Unchained::SetDisplayStart(std::uint16_t x, std::uint16_t y) {
  const pc::Routine routine(face_, "SetDisplayStart");
  const auto start = static_cast<std::uint16_t>(y * kVirtualRowBytes + (x >> 2));
  // In the 256-colour shift mode the panning register counts half pixels.
  const auto pan = static_cast<std::uint8_t>((x & 3) * 2);
  OutIndexed16(kCrtcPort, kStartHighIndex, High(start));
  OutIndexed16(kCrtcPort, kStartLowIndex, Low(start));
  vga_.WaitBlank();  // its last status read left the attribute flip-flop at the index
  face_.Out8(kAttributePort, kAttrPanningIndex);
  face_.Out8(kAttributePort, pan);
  face_.Out8(kAttributePort, kAttrPaletteOn);
}

void Unchained::SetSplitLine(std::uint16_t line) {
  const pc::Routine routine(face_, "SetSplitLine");
  const auto compare = static_cast<std::uint16_t>(kFrameScanLines - 2 * line);
  vga_.WaitBlank();
  face_.Out8(kCrtcPort, kLineCompareIndex);
  face_.Out8(kCrtcDataPort, Low(compare));
  face_.Out8(kCrtcPort, kOverflowIndex);
  vga_.WaitBlank();
  const bool bit8 = (compare & 0x100) != 0;
  ModifySelected(kCrtcPort, bit8 ? kLineCompareBit8 : 0, bit8 ? 0 : kLineCompareBit8);
  vga_.WaitBlank();
  const bool bit9 = (compare & 0x200) != 0;
  ModifyRegister(kCrtcPort, kMaxScanLineIndex, bit9 ? kLineCompareBit9 : 0,
                 bit9 ? 0 : kLineCompareBit9);
  vga_.WaitBlank();
  face_.Out8(kAttributePort, kAttrModeControlIndex);
  const std::uint8_t mode = face_.In8(kAttributeReadPort);
  face_.Out8(kAttributePort, mode | kPanningCompatible);
  face_.Out8(kAttributePort, kAttrPaletteOn);
}

void Unchained::SetMaxScanLine(std::uint16_t value) {
  const pc::Routine routine(face_, "SetMaxScanLine");
  std::uint8_t height = Low(value);
  if (height > kMaxScanLineLimit) height = kMaxScanLineLimit;
  face_.Out8(kCrtcPort, kMaxScanLineIndex);
  face_.Out8(kCrtcDataPort, height);
}

}  // namespace vga
