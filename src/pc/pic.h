// The 8259A programmable interrupt controller (master only): IRQ lines 0..7 on vectors 08h..0Fh,
// the mask register at 21h, and in-service state that only an end-of-interrupt at 20h clears.
#pragma once

#include <cstdint>

#include "pc/io_bus.h"

namespace pc {

class Pic : public IoDevice {
 public:
  static constexpr std::uint16_t kCommandPort = 0x20;
  static constexpr std::uint16_t kDataPort = 0x21;
  static constexpr std::uint8_t kNonSpecificEoi = 0x20;
  static constexpr std::uint8_t kVectorBase = 0x08;

  // An edge on an IRQ line; a request that is already pending is not counted twice.
  void Raise(int irq) { request_ |= static_cast<std::uint8_t>(1u << irq); }

  // The line the CPU would take now, or -1: the highest-priority request that is unmasked and
  // not below a line already in service.
  int Deliverable() const;
  // The CPU acknowledges: the request moves to in-service. Returns the vector.
  std::uint8_t Acknowledge(int irq);

  std::uint8_t in_service() const { return in_service_; }
  std::uint8_t mask() const { return mask_; }
  bool has_request() const { return request_ != 0; }

  std::uint8_t In8(std::uint16_t port) override;
  void Out8(std::uint16_t port, std::uint8_t value) override;

 private:
  std::uint8_t request_ = 0;     // IRR
  std::uint8_t in_service_ = 0;  // ISR
  std::uint8_t mask_ = 0;        // IMR; the BIOS leaves every line unmasked that it serves
  bool read_isr_ = false;        // OCW3 selects which register a read of 20h returns
};

}  // namespace pc
