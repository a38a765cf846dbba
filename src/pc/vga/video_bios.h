// The video BIOS (int 10h). It programs the card through the bus like any other code.
#pragma once

#include "pc/cpu.h"

namespace pc {

class Machine;

class VideoBios {
 public:
  static constexpr FarPtr kInt10Entry{0xC000, 0x0100};

  explicit VideoBios(Machine& machine) : machine_(machine) {}
  // Installs int 10h and leaves the card in mode 03h, as after boot.
  void PowerOn();
  void Int10(Regs& regs);

 private:
  Machine& machine_;
};

}  // namespace pc
