// One of the GF1's 32 voices: its registers, its walk through sample memory and its volume ramp.
#pragma once

#include <cstdint>

#include "pc/gus/gf1_registers.h"

namespace pc::gf1 {

// Sample positions carry 9 fraction bits below the 20-bit DRAM address, exactly as the current
// address register pair holds them: high word bits 12-0 over low word bits 15-0.
inline constexpr int kPositionFractionBits = 9;
inline constexpr std::uint32_t kPositionFractionMask = (1u << kPositionFractionBits) - 1;
inline constexpr std::uint32_t kPositionMask = (1u << (20 + kPositionFractionBits)) - 1;

class Voice {
 public:
  // The register's word as the voice holds it; byte registers sit in the upper byte, where data
  // high reads them.
  std::uint16_t Read(std::uint8_t reg) const;
  // `byte_mask` names the bytes of `word` the program wrote (00FFh, FF00h or FFFFh).
  void Write(std::uint8_t reg, std::uint16_t word, std::uint16_t byte_mask);

  // Adds this voice's next `frames` output samples into `mix` (left, right pairs, gain scaled by
  // 2^(kGainFractionBits + 1) against 16-bit output) and moves the voice on by as much; with no
  // `mix` it only moves on.
  void Render(const std::uint8_t* dram, std::int64_t* mix, int frames);

  bool wavetable_irq_pending() const { return control_.irq_pending(); }
  bool ramp_irq_pending() const { return ramp_.irq_pending(); }
  void ClearIrqs();

 private:
  int SamplesToBoundary() const;
  int SamplesToRampUpdate() const;
  void MixSegment(const std::uint8_t* dram, std::int64_t* mix, int frames) const;
  void CrossForwardBoundary(std::int64_t position);
  void CrossBackwardBoundary(std::int64_t position);
  void StepRamp();

  VoiceControl control_;
  RampControl ramp_;
  RampRate ramp_rate_;
  std::uint16_t frequency_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t loop_start_ = 0;
  std::uint32_t loop_end_ = 0;
  std::uint16_t volume_ = 0;  // 12 bits
  std::uint8_t ramp_start_ = 0;
  std::uint8_t ramp_end_ = 0;
  std::uint8_t pan_ = 7;
  std::uint32_t samples_to_ramp_update_ = 1;
};

}  // namespace pc::gf1
