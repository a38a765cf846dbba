/*
 * Applies register reads and writes to one voice's state. Write merges the written bytes into the
 * register's current word, so a byte access leaves the other half as it was, and Read rebuilds
 * words from the same fields. Each of the three address pairs is held as a single 32-bit position,
 * which the helpers cut into its two register words and put together again.
 */
#include "pc/gus/gf1_voice.h"

namespace pc::gf1 {

namespace {

// Bits set in the mask come from the new word, the rest from the old: 1234h written with AB00h
// under FF00h becomes AB34h.
constexpr std::uint16_t Merge(std::uint16_t old_word, std::uint16_t word, std::uint16_t byte_mask) {
  return static_cast<std::uint16_t>((old_word & ~byte_mask) | (word & byte_mask));
}

constexpr std::uint16_t HighWord(std::uint32_t position) {
  return static_cast<std::uint16_t>(position >> 16);
}
constexpr std::uint16_t LowWord(std::uint32_t position) {
  return static_cast<std::uint16_t>(position);
}

// Address bits 19-7 in the high register's bits 12-0.
constexpr std::uint32_t WithHighWord(std::uint32_t position, std::uint16_t high) {
  // Dropping bits 15-13 of the high word keeps the position within 29 bits, 20 of address and 9 of
  // fraction.
  return (std::uint32_t{high & 0x1FFFu} << 16) | (position & 0xFFFF);
}
constexpr std::uint32_t WithLowWord(std::uint32_t position, std::uint16_t low) {
  return (position & 0xFFFF0000u) | low;
}

// Loop addresses keep only 4 of the 9 fraction bits.
constexpr std::uint16_t kLoopLowWordMask = 0xFFE0;

constexpr std::uint16_t InHighByte(std::uint8_t value) {
  return static_cast<std::uint16_t>(value << 8);
}

}  // namespace

std::uint16_t Voice::Read(std::uint8_t reg) const {
  // The read-form bits are dropped first, so a register answers alike with or without them.
  switch (reg & ~kReadForm) {
    case kVoiceControl:
      return InHighByte(control_.bits);
    case kFrequencyControl:
      return frequency_;
    case kLoopStartHigh:
      return HighWord(loop_start_);
    case kLoopStartLow:
      return LowWord(loop_start_);
    case kLoopEndHigh:
      return HighWord(loop_end_);
    case kLoopEndLow:
      return LowWord(loop_end_);
    case kVolumeRampRate:
      return InHighByte(ramp_rate_.bits);
    case kVolumeRampStart:
      return InHighByte(ramp_start_);
    case kVolumeRampEnd:
      return InHighByte(ramp_end_);
    case kCurrentVolume:
      return static_cast<std::uint16_t>(volume_ << 4);
    case kCurrentAddressHigh:
      return HighWord(position_);
    case kCurrentAddressLow:
      return LowWord(position_);
    case kPanPosition:
      return InHighByte(pan_);
    case kVolumeRampControl:
      return InHighByte(ramp_.bits);
    default:
      return 0;
  }
}

void Voice::Write(std::uint8_t reg, std::uint16_t word, std::uint16_t byte_mask) {
  const auto merged = [&](std::uint16_t old_word) { return Merge(old_word, word, byte_mask); };
  const bool has_byte = byte_mask & 0xFF00;
  const auto byte = static_cast<std::uint8_t>(word >> 8);
  switch (reg) {
    case kFrequencyControl:
      frequency_ = merged(frequency_);
      break;
    case kLoopStartHigh:
      loop_start_ = WithHighWord(loop_start_, merged(HighWord(loop_start_)));
      break;
    case kLoopStartLow:
      // The mask comes after the merge, so the low five bits stay clear whichever byte was
      // written: 1234h is kept as 1220h.
      loop_start_ = WithLowWord(loop_start_, merged(LowWord(loop_start_)) & kLoopLowWordMask);
      break;
    case kLoopEndHigh:
      loop_end_ = WithHighWord(loop_end_, merged(HighWord(loop_end_)));
      break;
    case kLoopEndLow:
      loop_end_ = WithLowWord(loop_end_, merged(LowWord(loop_end_)) & kLoopLowWordMask);
      break;
    case kCurrentVolume:
      // The 12 bits are merged in their register place, bits 15-4. With ABCh held, writing only
      // the high byte 12h turns ABC0h into 12C0h, which leaves 12Ch.
      volume_ = static_cast<std::uint16_t>(merged(volume_ << 4) >> 4);
      break;
    case kCurrentAddressHigh:
      position_ = WithHighWord(position_, merged(HighWord(position_)));
      break;
    case kCurrentAddressLow:
      // Unlike the loop addresses, the current position keeps all nine fraction bits.
      position_ = WithLowWord(position_, merged(LowWord(position_)));
      break;
    default:
      // The registers below sit in the upper byte, so a write to the low byte alone must not touch
      // them.
      if (!has_byte) break;
      switch (reg) {
        case kVoiceControl:
          control_.bits = byte;
          break;
        case kVolumeRampRate:
          ramp_rate_.bits = byte;
          break;
        case kVolumeRampStart:
          ramp_start_ = byte;
          break;
        case kVolumeRampEnd:
          ramp_end_ = byte;
          break;
        case kPanPosition:
          // Keeps the position within the 16 entries of the pan gain tables.
          pan_ = byte & 0x0F;
          break;
        case kVolumeRampControl:
          ramp_.bits = byte;
          // The countdown restarts from the rate held now; a rate written later leaves the running
          // count alone.
          samples_to_ramp_update_ = ramp_rate_.samples_per_update();
          break;
        default:
          break;
      }
  }
}

// Clears both pending bits at once and keeps the other control bits. Whoever needs to know which
// source was pending has to ask before calling this.
void Voice::ClearIrqs() {
  control_.bits &= static_cast<std::uint8_t>(~VoiceControl::kIrqPending);
  ramp_.bits &= static_cast<std::uint8_t>(~RampControl::kIrqPending);
}

}  // namespace pc::gf1
