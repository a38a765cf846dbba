// The GF1's port map, register numbers and the bit layouts of its control registers, under the
// names the UltraSound programmer's manual gives them.
#pragma once

#include <cstdint>

namespace pc::gf1 {

// Ports, as offsets from the card's base port.
inline constexpr std::uint16_t kMixControlPort = 0x000;
inline constexpr std::uint16_t kIrqStatusPort = 0x006;
inline constexpr std::uint16_t kVoiceSelectPort = 0x102;
inline constexpr std::uint16_t kRegisterSelectPort = 0x103;
inline constexpr std::uint16_t kDataLowPort = 0x104;
inline constexpr std::uint16_t kDataHighPort = 0x105;
inline constexpr std::uint16_t kDramDataPort = 0x107;

// Register select values. A voice register's read form is its number OR kReadForm.
enum Register : std::uint8_t {
  kVoiceControl = 0x00,
  kFrequencyControl = 0x01,
  kLoopStartHigh = 0x02,
  kLoopStartLow = 0x03,
  kLoopEndHigh = 0x04,
  kLoopEndLow = 0x05,
  kVolumeRampRate = 0x06,
  kVolumeRampStart = 0x07,
  kVolumeRampEnd = 0x08,
  kCurrentVolume = 0x09,
  kCurrentAddressHigh = 0x0A,
  kCurrentAddressLow = 0x0B,
  kPanPosition = 0x0C,
  kVolumeRampControl = 0x0D,
  kActiveVoices = 0x0E,
  kDramDmaControl = 0x41,
  kDmaStartAddress = 0x42,
  kDramIoAddressLow = 0x43,
  kDramIoAddressHigh = 0x44,
  kTimerControl = 0x45,
  kSamplingControl = 0x49,
  kReset = 0x4C,
  kIrqSource = 0x8F,
};
inline constexpr std::uint8_t kReadForm = 0x80;
inline constexpr std::uint8_t kLastVoiceRegister = kVolumeRampControl;

// Word registers take their data through data low (or its upper byte alone through data high);
// byte registers take theirs through data high.
constexpr bool IsWordRegister(std::uint8_t reg) {
  switch (reg & ~kReadForm) {
    case kFrequencyControl:
    case kLoopStartHigh:
    case kLoopStartLow:
    case kLoopEndHigh:
    case kLoopEndLow:
    case kCurrentVolume:
    case kCurrentAddressHigh:
    case kCurrentAddressLow:
    case kDmaStartAddress:
    case kDramIoAddressLow:
      return true;
    default:
      return false;
  }
}

// Mix control register (port 2X0).
struct MixControl {
  std::uint8_t bits = 0x03;  // line in and line out disabled until a program turns them on
  bool line_out_disabled() const { return bits & 0x02; }
};

// Reset register (4Ch).
struct ResetControl {
  std::uint8_t bits = 0x00;  // held in reset from power-on
  bool is_running() const { return bits & 0x01; }
  bool dac_enabled() const { return bits & 0x02; }
  bool irq_enabled() const { return bits & 0x04; }
};

// Voice control register (00h).
struct VoiceControl {
  static constexpr std::uint8_t kStopped = 0x01;
  static constexpr std::uint8_t kStop = 0x02;
  static constexpr std::uint8_t kData16Bit = 0x04;
  static constexpr std::uint8_t kLoopEnable = 0x08;
  static constexpr std::uint8_t kBidirectional = 0x10;
  static constexpr std::uint8_t kIrqEnable = 0x20;
  static constexpr std::uint8_t kDecreasing = 0x40;
  static constexpr std::uint8_t kIrqPending = 0x80;

  std::uint8_t bits = kStopped | kStop;
  bool is_stopped() const { return bits & (kStopped | kStop); }
  bool is_16bit() const { return bits & kData16Bit; }
  bool loops() const { return bits & kLoopEnable; }
  bool is_bidirectional() const { return bits & kBidirectional; }
  bool irq_enabled() const { return bits & kIrqEnable; }
  bool is_decreasing() const { return bits & kDecreasing; }
  bool irq_pending() const { return bits & kIrqPending; }
};

// Volume ramp control register (0Dh). Bit 2 (roll over) belongs to the voice's address logic: at
// the end of a non-looping sample it raises the interrupt and plays on instead of stopping.
struct RampControl {
  static constexpr std::uint8_t kStopped = 0x01;
  static constexpr std::uint8_t kStop = 0x02;
  static constexpr std::uint8_t kRollover = 0x04;
  static constexpr std::uint8_t kLoopEnable = 0x08;
  static constexpr std::uint8_t kBidirectional = 0x10;
  static constexpr std::uint8_t kIrqEnable = 0x20;
  static constexpr std::uint8_t kDecreasing = 0x40;
  static constexpr std::uint8_t kIrqPending = 0x80;

  std::uint8_t bits = kStopped | kStop;
  bool is_stopped() const { return bits & (kStopped | kStop); }
  bool rolls_over() const { return bits & kRollover; }
  bool loops() const { return bits & kLoopEnable; }
  bool is_bidirectional() const { return bits & kBidirectional; }
  bool irq_enabled() const { return bits & kIrqEnable; }
  bool is_decreasing() const { return bits & kDecreasing; }
  bool irq_pending() const { return bits & kIrqPending; }
};

// Volume ramp rate register (06h): bits 5-0 are added to the 12-bit volume once per update,
// bits 7-6 pick an update every 1, 8, 64 or 512 output samples.
struct RampRate {
  std::uint8_t bits = 0;
  std::uint16_t increment() const { return bits & 0x3F; }
  std::uint32_t samples_per_update() const { return 1u << (3 * (bits >> 6)); }
};

// IRQ status port (2X6).
inline constexpr std::uint8_t kIrqStatusWavetable = 0x20;
inline constexpr std::uint8_t kIrqStatusVolumeRamp = 0x40;

// IRQ source register (8Fh): the two pending flags read 0 when pending.
inline constexpr std::uint8_t kIrqSourceNoWavetable = 0x80;
inline constexpr std::uint8_t kIrqSourceNoVolumeRamp = 0x40;
inline constexpr std::uint8_t kIrqSourceAlwaysSet = 0x20;
inline constexpr std::uint8_t kIrqSourceVoiceMask = 0x1F;

// Active voices register (0Eh): bits 4-0 hold the voice count less one; the GF1 runs at least 14.
inline constexpr int kMinActiveVoices = 14;
inline constexpr int kVoices = 32;
constexpr int ActiveVoicesFrom(std::uint8_t bits) {
  const int voices = (bits & 0x1F) + 1;
  return voices < kMinActiveVoices ? kMinActiveVoices : voices;
}

// The GF1 serves one voice every 1.6197 us, so a frame of all active voices takes that times the
// voice count; the manual's rate table is this constant divided by the count, rounded down.
inline constexpr std::uint32_t kVoiceServiceHzTimesVoices = 617400;
constexpr std::uint32_t OutputRateHz(int active_voices) {
  return kVoiceServiceHzTimesVoices / static_cast<std::uint32_t>(active_voices);
}

inline constexpr std::uint32_t kDramBytes = 1u << 20;
inline constexpr std::uint32_t kDramAddressMask = kDramBytes - 1;

}  // namespace pc::gf1
