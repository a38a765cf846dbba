#include "pc/pic.h"

namespace pc {

int Pic::Deliverable() const {
  const std::uint8_t candidates = request_ & static_cast<std::uint8_t>(~mask_);
  for (int irq = 0; irq < 8; ++irq) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    if (in_service_ & bit) return -1;  // this line, and every lower one, waits for its EOI
    if (candidates & bit) return irq;
  }
  return -1;
}

std::uint8_t Pic::Acknowledge(int irq) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
  request_ &= static_cast<std::uint8_t>(~bit);
  in_service_ |= bit;
  return static_cast<std::uint8_t>(kVectorBase + irq);
}

std::uint8_t Pic::In8(std::uint16_t port) {
  if (port == kDataPort) return mask_;
  return read_isr_ ? in_service_ : request_;
}

void Pic::Out8(std::uint16_t port, std::uint8_t value) {
  if (port == kDataPort) {
    mask_ = value;
    return;
  }
  if (value == kNonSpecificEoi) {
    // Clears the highest-priority line in service.
    for (int irq = 0; irq < 8; ++irq) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
      if (in_service_ & bit) {
        in_service_ &= static_cast<std::uint8_t>(~bit);
        break;
      }
    }
  } else if ((value & 0xF8) == 0x60) {  // specific EOI
    in_service_ &= static_cast<std::uint8_t>(~(1u << (value & 7)));
  } else if ((value & 0x18) == 0x08) {  // OCW3: register read select
    if (value & 2) read_isr_ = (value & 1) != 0;
  }
  // ICW1..ICW4 re-initialisation is not modelled: the BIOS set-up stands for the whole run.
}

}  // namespace pc
