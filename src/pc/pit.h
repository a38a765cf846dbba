// The 8253/8254 programmable interval timer, counter 0: the mode byte at 43h, then the divisor's
// low and high bytes at 40h (0 means 65536). Its output raises IRQ0 once per period of the
// 1193182 Hz input clock, from the moment the divisor is complete.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/io_bus.h"
#include "pc/pic.h"

namespace pc {

class Pit : public IoDevice {
 public:
  static constexpr std::uint64_t kInputClockHz = 1193182;
  static constexpr std::uint16_t kCounter0Port = 0x40;
  static constexpr std::uint16_t kModePort = 0x43;

  Pit(Clock& clock, Pic& pic);
  ~Pit() override;

  // Programs counter 0 as the BIOS does at power-on (divisor 65536).
  void PowerOn();

  std::uint32_t divisor() const { return divisor_; }

  std::uint8_t In8(std::uint16_t port) override;
  void Out8(std::uint16_t port, std::uint8_t value) override;

 private:
  void Start(std::uint32_t divisor);
  void OnTick(Nanos due);
  std::uint16_t CurrentCount() const;

  Clock& clock_;
  Pic& pic_;
  Timer timer_;
  std::uint32_t divisor_ = 65536;
  Nanos period_start_ = 0;
  std::uint64_t periods_ = 0;  // completed periods since period_start_

  // Write and read sequencing of counter 0's access mode (low byte, high byte, or both).
  std::uint8_t access_mode_ = 3;
  bool write_high_next_ = false;
  std::uint8_t low_byte_ = 0;
  bool read_high_next_ = false;
  bool latched_ = false;
  std::uint16_t latch_ = 0;
};

}  // namespace pc
