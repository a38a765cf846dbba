// How the GF1's logarithmic volume and its pan positions turn into the gains the mixer multiplies
// by, with the card's fixed output gain folded in.
#pragma once

#include <array>
#include <cstdint>

namespace pc::gf1 {

inline constexpr int kVolumeSteps = 4096;  // the 12-bit volume
inline constexpr int kPanPositions = 16;
inline constexpr int kGainFractionBits = 16;

// Eight voices at the module player's loudest volume (DFCh, about -12 dB) stay below full scale
// unless their peaks line up on one side.
inline constexpr double kOutputGain = 0.625;

struct GainTables {
  // 2^(v/256 - 16): each 256 steps an octave, FFFh just under 1.
  std::array<std::uint32_t, kVolumeSteps> volume;
  // Constant power across the 16 positions, output gain included: 0 is all left, 15 all right.
  std::array<std::uint32_t, kPanPositions> left;
  std::array<std::uint32_t, kPanPositions> right;
};

const GainTables& Gains();

}  // namespace pc::gf1
