/*
 * Turns a divisor written through the ports into periodic IRQ0 requests, and works out the count
 * only when it is read. A completed divisor goes to Start, which restarts timing from now; OnTick
 * then raises the line and schedules its successor. Ticks and counts both derive from
 * period_start_ and divisor_, so these must change together.
 */
#include "pc/pit.h"

namespace pc {

Pit::Pit(Clock& clock, Pic& pic)
    : clock_(clock), pic_(pic), timer_([this](Nanos due) { OnTick(due); }) {
  clock_.Add(timer_);
}

Pit::~Pit() {
  clock_.Remove(timer_);
}

void Pit::PowerOn() {
  Start(65536);
}

void Pit::Start(std::uint32_t divisor) {
  divisor_ = divisor;
  period_start_ = clock_.now();
  periods_ = 0;
  clock_.Schedule(
      timer_, TickTime(period_start_, 1, std::uint64_t{divisor_} * kNanosPerSecond, kInputClockHz));
}

void Pit::OnTick(Nanos) {
  ++periods_;
  pic_.Raise(0);
  // Timed from period_start_ rather than from this tick, so rounding to nanoseconds does not build
  // up over periods.
  clock_.Schedule(timer_, TickTime(period_start_, periods_ + 1,
                                   std::uint64_t{divisor_} * kNanosPerSecond, kInputClockHz));
}

std::uint16_t Pit::CurrentCount() const {
  // Input clock edges since the period began, counted down from the divisor.
  const Uint128 elapsed =
      static_cast<Uint128>(clock_.now() - period_start_) * kInputClockHz / kNanosPerSecond;
  const std::uint64_t into = static_cast<std::uint64_t>(elapsed % divisor_);
  // The remainder runs from 0 to divisor_ - 1, so the count runs from divisor_ down to 1; 65536
  // wraps to 0 in 16 bits.
  return static_cast<std::uint16_t>(divisor_ - into);
}

std::uint8_t Pit::In8(std::uint16_t port) {
  if (port != kCounter0Port) return 0xFF;
  // A latched value stays frozen until its high byte is read in two-byte mode, so both halves
  // belong to one moment.
  const std::uint16_t value = latched_ ? latch_ : CurrentCount();
  std::uint8_t out;
  if (access_mode_ == 1) {
    out = static_cast<std::uint8_t>(value);
    latched_ = false;
  } else if (access_mode_ == 2) {
    out = static_cast<std::uint8_t>(value >> 8);
    latched_ = false;
  } else {
    out =
        read_high_next_ ? static_cast<std::uint8_t>(value >> 8) : static_cast<std::uint8_t>(value);
    if (read_high_next_) latched_ = false;
    read_high_next_ = !read_high_next_;
  }
  return out;
}

void Pit::Out8(std::uint16_t port, std::uint8_t value) {
  if (port == kModePort) {
    if ((value >> 6) != 0) return;  // counters 1 and 2 (refresh, speaker) are not modelled
    const std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      latch_ = CurrentCount();
      latched_ = true;
      read_high_next_ = false;
      return;
    }
    access_mode_ = access;
    write_high_next_ = false;
    read_high_next_ = false;
    return;
  }
  if (port != kCounter0Port) return;
  std::uint32_t divisor;
  if (access_mode_ == 1) {
    divisor = value;
  } else if (access_mode_ == 2) {
    divisor = std::uint32_t{value} << 8;
  } else if (!write_high_next_) {
    low_byte_ = value;
    write_high_next_ = true;
    return;
  } else {
    write_high_next_ = false;
    divisor = low_byte_ | (std::uint32_t{value} << 8);
  }
  // Bytes A9h then 04h give 1193, about 1000 ticks a second.
  Start(divisor == 0 ? 65536 : divisor);
}

}  // namespace pc
