/*
 * Routes each port to the device that claimed it, or to the open bus, and splits 16-bit accesses
 * for byte-wide devices.
 */
#include "pc/io_bus.h"

namespace pc {

std::uint16_t IoDevice::In16(std::uint16_t port) {
  // Read in its own statement so that the low port is certain to be read first.
  const std::uint8_t lo = In8(port);
  return static_cast<std::uint16_t>(lo | (In8(static_cast<std::uint16_t>(port + 1)) << 8));
}

void IoDevice::Out16(std::uint16_t port, std::uint16_t value) {
  Out8(port, static_cast<std::uint8_t>(value));
  Out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

IoBus::IoBus() {
  devices_.fill(&open_bus_);
}

void IoBus::Claim(std::uint16_t first, std::uint16_t last, IoDevice& device) {
  // The 32-bit counter lets the loop end even when `last` is FFFFh.
  for (std::uint32_t p = first; p <= last && p < kPorts; ++p) devices_[p] = &device;
}

void IoBus::Release(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last && p < kPorts; ++p) devices_[p] = &open_bus_;
}

}  // namespace pc
