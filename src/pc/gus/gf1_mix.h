// The innermost loop of the card: one voice's run of 8-bit samples, interpolated and placed left
// and right into the mix. Within a run the position moves by a fixed step and the gains stand.
#pragma once

#include <cstdint>

namespace pc::gf1 {

// The vector loop reads four bytes at each sample address, so DRAM is followed by this many
// bytes that no sample ever uses.
inline constexpr std::uint32_t kDramReadAhead = 3;

struct MixRun {
  const std::uint8_t* dram;
  std::int64_t* mix;  // left, right pairs
  int frames;
  std::uint32_t position;  // with kPositionFractionBits of fraction
  std::uint32_t step;      // added per sample, modulo 2^32 (a negated speed goes down)
  std::int64_t left;       // gains, each below 2^31
  std::int64_t right;
};

// mix[2i] += s * left, mix[2i + 1] += s * right, with s the sample interpolated at position
// + i * step, exactly; every version gives the same sums.
void Mix8BitPortable(const MixRun& run);
#if defined(__x86_64__)
void Mix8BitAvx2(const MixRun& run);
#elif defined(__wasm_simd128__)
void Mix8BitSimd128(const MixRun& run);
#endif

using Mix8BitFn = void (*)(const MixRun& run);
// The fastest version the processor has.
extern const Mix8BitFn kMix8Bit;

}  // namespace pc::gf1
