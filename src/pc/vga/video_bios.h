// The video BIOS (int 10h). It programs the card through the bus like any other code, so a mode
// set takes the bus cycles it takes and shows in the I/O trace.
#pragma once

#include <cstdint>

#include "pc/cpu.h"
#include "pc/vga/text_screen.h"

namespace pc {

class Machine;
class PortAccess;
struct ModeTable;

class VideoBios {
 public:
  static constexpr FarPtr kInt10Entry{0xC000, 0x0100};

  // BIOS data area, as linear addresses.
  static constexpr std::uint32_t kCgaModeSelect = 0x465;  // byte, as the CGA's 3D8h
  static constexpr std::uint32_t kCgaPalette = 0x466;     // byte, as the CGA's 3D9h
  // Byte: bit 7 the last mode set kept memory, bits 6-5 the video memory (11b: 256 KB),
  // bit 3 the VGA inactive, bit 1 a monochrome display, bit 0 cursor emulation OFF.
  static constexpr std::uint32_t kVideoControl = 0x487;
  static constexpr std::uint8_t kNoCursorEmulation = 0x01;
  // Byte: bits 7-4 the feature connector's inputs, bits 3-0 the EGA's switches.
  static constexpr std::uint32_t kSwitches = 0x488;
  // Byte: bit 0 the VGA active, bits 7 and 4 the text modes' scan lines (0 and 1: 400), bit 6
  // display switching enabled.
  static constexpr std::uint32_t kVgaFlags = 0x489;
  static constexpr std::uint32_t kDccIndex = 0x48A;  // byte: index into the display combinations

  explicit VideoBios(Machine& machine) : machine_(machine), text_(machine) {}
  // Installs int 10h and leaves the card in mode 03h, as after boot.
  void PowerOn();
  void Int10(Regs& regs);

  TextScreen& text() { return text_; }

 private:
  void SetMode(const ModeTable& table, bool clear_memory, PortAccess& ports);
  void LoadCharacterSet(const ModeTable& table, PortAccess& ports);
  void ResetTextState(const ModeTable& table);
  void RecordMode(const ModeTable& table, bool clear_memory);
  void PaletteService(Regs& regs);
  void BlinkControl(Regs& regs);
  void AlternateSelect(Regs& regs);
  void CursorEmulation(Regs& regs);
  void RefreshControl(Regs& regs);

  Machine& machine_;
  TextScreen text_;
};

}  // namespace pc
