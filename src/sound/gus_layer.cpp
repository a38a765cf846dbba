#include "sound/gus_layer.h"

#include <algorithm>

namespace sound {

namespace {

// GF1 voice registers.
constexpr std::uint8_t kVoiceControlReg = 0x00;      // Voice Control
constexpr std::uint8_t kFrequencyControlReg = 0x01;  // Frequency Control
constexpr std::uint8_t kLoopStartHighReg = 0x02;     // Starting Location HIGH
constexpr std::uint8_t kLoopStartLowReg = 0x03;      // Starting Location LOW
constexpr std::uint8_t kEndHighReg = 0x04;           // End Location HIGH
constexpr std::uint8_t kEndLowReg = 0x05;            // End Location LOW
constexpr std::uint8_t kRampRateReg = 0x06;          // Volume Ramp Rate
constexpr std::uint8_t kRampStartReg = 0x07;         // Volume Ramp Start
constexpr std::uint8_t kRampEndReg = 0x08;           // Volume Ramp End
constexpr std::uint8_t kCurrentVolumeReg = 0x09;     // Current Volume
constexpr std::uint8_t kCurrentHighReg = 0x0A;       // Current Location HIGH
constexpr std::uint8_t kCurrentLowReg = 0x0B;        // Current Location LOW
constexpr std::uint8_t kPanPositionReg = 0x0C;       // Pan Position
constexpr std::uint8_t kRampControlReg = 0x0D;       // Volume Control
constexpr std::uint8_t kActiveVoicesReg = 0x0E;      // Active Voices
// GF1 global registers.
constexpr std::uint8_t kDmaControlReg = 0x41;       // DRAM DMA Control
constexpr std::uint8_t kDramAddressLowReg = 0x43;   // DRAM I/O Address LOW
constexpr std::uint8_t kDramAddressHighReg = 0x44;  // DRAM I/O Address HIGH
constexpr std::uint8_t kTimerControlReg = 0x45;     // Timer Control
constexpr std::uint8_t kSamplingControlReg = 0x49;  // Sampling Control
constexpr std::uint8_t kResetReg = 0x4C;            // Reset
constexpr std::uint8_t kIrqSourceReg = 0x8F;        // IRQ Source (read)

// Reset register values.
constexpr std::uint8_t kResetHold = 0x00;     // GF1 held in reset
constexpr std::uint8_t kResetRelease = 0x01;  // running, DAC and interrupts still off
constexpr std::uint8_t kResetRunning = 0x07;  // running, DAC output enabled, interrupts enabled

// Active voices: top two bits always set, the voice field below holding 14.
constexpr std::uint8_t kActiveVoicesValue = 0xC0 | kActiveVoiceCount;

constexpr std::uint8_t kRampStop = 0x03;
constexpr std::uint8_t kRampUpOnce = 0x00;
constexpr std::uint8_t kRampRateFastest = 0x3F;  // rate bits 00 (fastest), step 63
// Upper byte of a current volume and ramp start far below every table level.
constexpr std::uint8_t kRampFloor = 0x12;

// Mix control: bit 0 clear (line in on), bit 1 clear (line out on), bit 2 set (mic in on).
constexpr std::uint8_t kMixOutputOn = 0x04;

// Reading this unclaimed port is the bus's shortest reliable wait, about a microsecond.
constexpr std::uint16_t kDelayPort = 0x300;
constexpr int kDelayReads = 7;

constexpr std::uint16_t kFirstProbeBase = 0x200;
constexpr std::uint16_t kLastProbeBase = 0x280;
constexpr std::uint8_t kProbePattern = 0xAA;
constexpr int kProbeSettleDelays = 6;

}  // namespace

void GusLayer::WriteByte(std::uint8_t reg, std::uint8_t value, pc::CodeSite at) {
  face_.Out8(ports_.register_select, reg, at);
  face_.Out8(ports_.data_high, value, at);
}

void GusLayer::WriteWord(std::uint8_t reg, std::uint16_t value, pc::CodeSite at) {
  face_.Out8(ports_.register_select, reg, at);
  face_.Out16(ports_.data_low, value, at);
}

void GusLayer::ReadRegister(std::uint8_t reg, pc::CodeSite at) {
  face_.Out8(ports_.register_select, reg, at);
  face_.In8(ports_.data_high, at);
}

void GusLayer::GusDelay() {
  const pc::Routine routine(face_, "GusDelay");
  for (int i = 0; i < kDelayReads; ++i) face_.In8(kDelayPort);
}

bool GusLayer::DramAnswersAt(std::uint16_t base) {
  const pc::Routine routine(face_, "DramAnswersAt");
  const GusPorts at = GusPorts::FromBase(base);
  face_.Out8(at.register_select, kResetReg);
  GusDelay();
  GusDelay();
  face_.Out8(at.register_select, kResetReg);
  face_.Out8(at.register_select, kDramAddressLowReg);
  face_.Out8(at.data_high, 0);
  face_.Out8(at.register_select, kDramAddressHighReg);
  face_.Out8(at.data_high, 0);
  face_.Out8(at.dram_data, kProbePattern);
  for (int i = 0; i < kProbeSettleDelays; ++i) GusDelay();
  return face_.In8(at.dram_data) == kProbePattern;
}

std::uint16_t GusLayer::GusProbe() {
  const pc::Routine routine(face_, "GusProbe");
  for (std::uint16_t base = kFirstProbeBase; base <= kLastProbeBase; base += 0x10) {
    if (DramAnswersAt(base)) {
      GusSetBase(base);
      return 0;
    }
  }
  return 1;
}

void GusLayer::ClearPendingInterrupts() {
  const pc::Routine routine(face_, "ClearPendingInterrupts");
  ReadRegister(kDmaControlReg);
  ReadRegister(kSamplingControlReg);
  ReadRegister(kIrqSourceReg);
}

void GusLayer::GusReset() {
  const pc::Routine routine(face_, "GusReset");
  WriteByte(kResetReg, kResetHold);
  GusDelay();
  GusDelay();
  WriteByte(kResetReg, kResetRelease);
  GusDelay();
  GusDelay();
  WriteByte(kDmaControlReg, 0);
  WriteByte(kTimerControlReg, 0);
  WriteByte(kSamplingControlReg, 0);
  WriteByte(kActiveVoicesReg, kActiveVoicesValue);
  face_.In8(ports_.irq_status);
  ClearPendingInterrupts();
  for (std::uint8_t voice = 0; voice < 32; ++voice) {
    SelectVoice(voice);
    WriteByte(kVoiceControlReg, kVoiceStop);
    WriteByte(kRampControlReg, kRampStop);
  }
  ClearPendingInterrupts();
  WriteByte(kResetReg, kResetRunning);
}

void GusLayer::GusSetVoiceControl(std::uint8_t voice, std::uint8_t value) {
  const pc::Routine routine(face_, "GusSetVoiceControl");
  SelectVoice(voice);
  WriteByte(kVoiceControlReg, value);
}

void GusLayer::GusSetPan(std::uint8_t voice, std::uint8_t pan) {
  const pc::Routine routine(face_, "GusSetPan");
  SelectVoice(voice);
  WriteByte(kPanPositionReg, pan);
}

void GusLayer::GusSetVolume(std::uint8_t voice, std::uint8_t level) {
  const pc::Routine routine(face_, "GusSetVolume");
  SelectVoice(voice);
  WriteWord(kCurrentVolumeReg, VolumeTable[std::min(level, kTopVolumeLevel)]);
}

void GusLayer::GusRampVolume(std::uint8_t voice, std::uint8_t level) {
  const pc::Routine routine(face_, "GusRampVolume");
  SelectVoice(voice);
  WriteByte(kRampRateReg, kRampRateFastest);
  WriteByte(kCurrentVolumeReg, kRampFloor);
  WriteByte(kRampStartReg, kRampFloor);
  WriteByte(kRampEndReg,
            static_cast<std::uint8_t>(VolumeTable[std::min(level, kTopVolumeLevel)] >> 8));
  WriteByte(kRampControlReg, kRampUpOnce);
}

void GusLayer::GusSetFrequency(std::uint8_t voice, std::uint16_t frequency) {
  const pc::Routine routine(face_, "GusSetFrequency");
  SelectVoice(voice);
  WriteWord(kFrequencyControlReg,
            static_cast<std::uint16_t>(frequency / DivisorTable[kActiveVoiceCount - 14]));
}

void GusLayer::GusSetVoiceAddresses(std::uint8_t voice, std::uint32_t start,
                                    std::uint32_t loop_start, std::uint32_t end) {
  const pc::Routine routine(face_, "GusSetVoiceAddresses");
  SelectVoice(voice);
  const VoiceAddress s = SplitVoiceAddress(start);
  const VoiceAddress l = SplitVoiceAddress(loop_start);
  const VoiceAddress e = SplitVoiceAddress(end);
  WriteWord(kCurrentHighReg, s.high);
  WriteWord(kCurrentLowReg, s.low);
  WriteWord(kLoopStartHighReg, l.high);
  WriteWord(kLoopStartLowReg, l.low);
  WriteWord(kEndHighReg, e.high);
  WriteWord(kEndLowReg, e.low);
}

void GusLayer::GusUpload(pc::FarPtr from, std::uint32_t dram_address, std::uint16_t count) {
  const pc::Routine routine(face_, "GusUpload");
  std::uint8_t high = static_cast<std::uint8_t>(dram_address >> 16);
  std::uint16_t low = static_cast<std::uint16_t>(dram_address);
  WriteByte(kDramAddressHighReg, high);
  pc::Memory& memory = face_.memory();
  for (std::uint16_t i = 0; i < count; ++i) {
    WriteWord(kDramAddressLowReg, low);
    face_.Out8(ports_.dram_data, memory.Read8(from + i));
    if (low == 0xFFFF) {
      low = 0;
      WriteByte(kDramAddressHighReg, ++high);
    } else {
      ++low;
    }
  }
}

void GusLayer::SoundOutputOn() {
  const pc::Routine routine(face_, "SoundOutputOn");
  face_.Out8(ports_.mix_control, kMixOutputOn);
}

}  // namespace sound
