// The mainboard's ports as the beam view reads them: the timer (8253/8254 PIT), the interrupt
// controller (8259A PIC) and the keyboard controller, and the interrupts the processor takes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/core/beam_view/access_group.h"
#include "host/core/beam_view/port_access.h"

namespace host {

class SystemPortWords {
 public:
  static bool Claims(std::uint16_t port);
  AccessGroup Follow(const PortAccess& access, std::string* text);
  // "Interrupt taken: IRQ 0 (timer) through vector 08h".
  static std::string InterruptText(std::uint8_t vector);

 private:
  AccessGroup Pit(const PortAccess& access, std::string* text);
  AccessGroup Pic(const PortAccess& access, std::string* text);
  AccessGroup Keyboard(const PortAccess& access, std::string* text);

  // Each counter's access mode (1 low byte, 2 high byte, 3 low then high) and where it stands.
  struct Counter {
    int access = 3;
    bool high_next = false;
    std::uint8_t low = 0;
  };
  std::array<Counter, 3> counters_{};
  bool pic_reads_in_service_ = false;
};

}  // namespace host
