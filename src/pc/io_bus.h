// The ISA I/O bus: devices claim ports, everything unclaimed answers as the open bus (FFh).
#pragma once

#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual std::uint8_t In8(std::uint16_t port) = 0;
  virtual void Out8(std::uint16_t port, std::uint8_t value) = 0;
  // An 8-bit card sees a 16-bit access as two byte accesses, low byte at the port and high byte
  // at the port above it; a 16-bit card overrides these.
  virtual std::uint16_t In16(std::uint16_t port);
  virtual void Out16(std::uint16_t port, std::uint16_t value);

  // Until when (exclusive) a byte read of `port` answers as one made `now` in the bits of `mask`
  // and does nothing that one did not do already. Changes that only come with a loud timer need
  // not be named: no one looks past the next one. Those that come with a quiet timer must be. A
  // device that cannot tell answers `now`, and every read of it is made.
  virtual Nanos ReadStableUntil(std::uint16_t port, std::uint8_t mask, Nanos now) const {
    (void)port;
    (void)mask;
    return now;
  }
};

enum class IoDirection : std::uint8_t { kIn, kOut };

// Sees every port access, in order, with the time it took place.
class IoTraceSink {
 public:
  virtual ~IoTraceSink() = default;
  virtual void Access(Nanos time, IoDirection dir, int width, std::uint16_t port,
                      std::uint16_t value) = 0;
  // The processor takes a hardware interrupt through `vector` at `time`; telling costs nothing.
  virtual void InterruptTaken(Nanos time, std::uint8_t vector) {
    (void)time;
    (void)vector;
  }
  // `count` reads of one port, one bus cycle apart from `first_time` on, all answering `value`:
  // a wait loop's run taken in one step. Exactly as many Access calls, unless a sink knows better.
  virtual void RepeatedReads(Nanos first_time, int width, std::uint16_t port, std::uint16_t value,
                             std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      Access(first_time + i * kIoCycleNs, IoDirection::kIn, width, port, value);
    }
  }
};

class IoBus {
 public:
  // ISA cards decode ten address lines; nothing the machine holds sits above 3FFh.
  static constexpr std::uint32_t kPorts = 0x400;

  IoBus();
  void Claim(std::uint16_t first, std::uint16_t last, IoDevice& device);
  void Release(std::uint16_t first, std::uint16_t last);

  std::uint8_t In8(std::uint16_t port) { return DeviceAt(port).In8(port); }
  void Out8(std::uint16_t port, std::uint8_t v) { DeviceAt(port).Out8(port, v); }
  std::uint16_t In16(std::uint16_t port) { return DeviceAt(port).In16(port); }
  void Out16(std::uint16_t port, std::uint16_t v) { DeviceAt(port).Out16(port, v); }
  Nanos ReadStableUntil(std::uint16_t port, std::uint8_t mask, Nanos now) {
    return DeviceAt(port).ReadStableUntil(port, mask, now);
  }

 private:
  IoDevice& DeviceAt(std::uint16_t port) { return port < kPorts ? *devices_[port] : open_bus_; }

  class OpenBus : public IoDevice {
   public:
    std::uint8_t In8(std::uint16_t) override { return 0xFF; }
    void Out8(std::uint16_t, std::uint8_t) override {}
    std::uint16_t In16(std::uint16_t) override { return 0xFFFF; }
    void Out16(std::uint16_t, std::uint16_t) override {}
    Nanos ReadStableUntil(std::uint16_t, std::uint8_t, Nanos) const override { return kNever; }
  };
  OpenBus open_bus_;
  std::array<IoDevice*, kPorts> devices_;
};

}  // namespace pc
