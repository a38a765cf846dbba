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

  explicit VideoBios(Machine& machine) : machine_(machine), text_(machine) {}
  // Installs int 10h and leaves the card in mode 03h, as after boot.
  void PowerOn();
  void Int10(Regs& regs);

  TextScreen& text() { return text_; }

 private:
  void SetMode(const ModeTable& table, bool clear_memory, PortAccess& ports);
  void LoadCharacterSet(const ModeTable& table, PortAccess& ports);
  void ResetTextState(const ModeTable& table);
  void DacService(Regs& regs);
  void RefreshControl(Regs& regs);

  Machine& machine_;
  TextScreen text_;
};

}  // namespace pc
