/*
 * Builds the gain tables on the first call of Gains and returns those same tables on each later
 * one.
 */
#include "pc/gus/gf1_volume.h"

#include <cmath>
#include <numbers>

namespace pc::gf1 {

namespace {

std::uint32_t ToFixed(double gain) {
  return static_cast<std::uint32_t>(std::lround(std::ldexp(gain, kGainFractionBits)));
}

GainTables MakeGains() {
  GainTables t{};
  // Step 3840 gives 2^-1, stored as 32768; step 0 gives 2^-16, stored as 1, so not quite silence.
  for (int v = 0; v < kVolumeSteps; ++v) t.volume[v] = ToFixed(std::exp2(v / 256.0 - 16.0));
  for (int p = 0; p < kPanPositions; ++p) {
    const double angle = p / double{kPanPositions - 1} * std::numbers::pi / 2;
    t.left[p] = ToFixed(std::cos(angle) * kOutputGain);
    t.right[p] = ToFixed(std::sin(angle) * kOutputGain);
  }
  return t;
}

}  // namespace

const GainTables& Gains() {
  static const GainTables tables = MakeGains();
  return tables;
}

}  // namespace pc::gf1
