// The video BIOS (int 10h). It programs the card through the bus like any other code, so a mode
// set takes the bus cycles it takes and shows in the I/O trace.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

namespace pc {

class Machine;
class PortAccess;
struct ModeTable;

class VideoBios {
 public:
  static constexpr FarPtr kInt10Entry{0xC000, 0x0100};

  explicit VideoBios(Machine& machine) : machine_(machine) {}
  // Installs int 10h and leaves the card in mode 03h, as after boot.
  void PowerOn();
  void Int10(Regs& regs);

 private:
  void SetMode(const ModeTable& table, bool clear_memory, PortAccess& ports);
  void DacService(Regs& regs);
  void RefreshControl(Regs& regs);

  Machine& machine_;
};

}  // namespace pc
