#include "pc/gus/gf1_mix.h"

#include "pc/gus/gf1_registers.h"
#include "pc/gus/gf1_voice.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include <cstring>
#endif

namespace pc::gf1 {

namespace {

// Two byte loads, one multiply to interpolate, two to place the sample left and right; no branch,
// no table, nothing that depends on the previous iteration but the position.
inline void MixScalar(const std::uint8_t* dram, std::int64_t* mix, int frames,
                      std::uint32_t position, std::uint32_t step, std::int64_t left,
                      std::int64_t right) {
  for (int i = 0; i < frames; ++i, position += step) {
    const std::uint32_t address = position >> kPositionFractionBits;
    const std::int32_t s0 = static_cast<std::int8_t>(dram[address & kDramAddressMask]);
    const std::int32_t s1 = static_cast<std::int8_t>(dram[(address + 1) & kDramAddressMask]);
    const auto fraction = static_cast<std::int32_t>(position & kPositionFractionMask);
    const std::int32_t s = (s0 << kPositionFractionBits) + (s1 - s0) * fraction;
    mix[2 * i] += s * left;
    mix[2 * i + 1] += s * right;
  }
}

}  // namespace

void Mix8BitPortable(const MixRun& run) {
  MixScalar(run.dram, run.mix, run.frames, run.position, run.step, run.left, run.right);
}

#if defined(__x86_64__)
namespace {

// Samples 2k and 2k + 1 of `s` times left and right, added to their four places in the mix.
__attribute__((target("avx2"))) inline void AddPair(__m256i* out, __m256i s, __m256i pair,
                                                    __m256i gains) {
  const __m256i products = _mm256_mul_epi32(_mm256_permutevar8x32_epi32(s, pair), gains);
  _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), products));
}

}  // namespace

// Eight samples at a time: one gather fetches the byte pair of every sample (a four-byte load at
// its address), the interpolation is 32-bit, and each product goes into the mix as a 32 x 32 ->
// 64-bit multiply, the sums as exact as the scalar loop's. A group whose last byte pair would wrap
// round the top of DRAM is left to the scalar loop.
__attribute__((target("avx2"))) void Mix8BitAvx2(const MixRun& run) {
  const auto* dram = reinterpret_cast<const int*>(run.dram);
  std::int64_t* mix = run.mix;
  std::uint32_t position = run.position;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lane_steps =
      _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(run.step)), lanes);
  const __m256i address_mask = _mm256_set1_epi32(static_cast<int>(kDramAddressMask));
  const __m256i fraction_mask = _mm256_set1_epi32(static_cast<int>(kPositionFractionMask));
  // 64-bit lanes left, right, left, right: the multiply takes the low half of each.
  const __m256i gains = _mm256_setr_epi64x(run.left, run.right, run.left, run.right);
  const __m256i pair0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i pair1 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i pair2 = _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5);
  const __m256i pair3 = _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7);
  int i = 0;
  for (; i + 8 <= run.frames; i += 8, position += 8 * run.step, mix += 16) {
    const __m256i positions =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(position)), lane_steps);
    const __m256i addresses =
        _mm256_and_si256(_mm256_srli_epi32(positions, kPositionFractionBits), address_mask);
    const __m256i at_top = _mm256_cmpeq_epi32(addresses, address_mask);
    if (!_mm256_testz_si256(at_top, at_top)) {
      MixScalar(run.dram, mix, 8, position, run.step, run.left, run.right);
      continue;
    }
    const __m256i bytes = _mm256_i32gather_epi32(dram, addresses, 1);
    const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(bytes, 24), 24);
    const __m256i s1 = _mm256_srai_epi32(_mm256_slli_epi32(bytes, 16), 24);
    const __m256i fraction = _mm256_and_si256(positions, fraction_mask);
    const __m256i s = _mm256_add_epi32(_mm256_slli_epi32(s0, kPositionFractionBits),
                                       _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), fraction));
    auto* out = reinterpret_cast<__m256i*>(mix);
    AddPair(out, s, pair0, gains);
    AddPair(out + 1, s, pair1, gains);
    AddPair(out + 2, s, pair2, gains);
    AddPair(out + 3, s, pair3, gains);
  }
  MixScalar(run.dram, mix, run.frames - i, position, run.step, run.left, run.right);
}
#elif defined(__wasm_simd128__)
namespace {

// Two samples, each in two lanes of `twice`, times left and right, added to their four places in
// the mix: the widening multiply takes two 32-bit lanes to two 64-bit products.
inline void AddPair(std::int64_t* out, v128_t twice, v128_t gains) {
  const v128_t first = wasm_i64x2_extmul_low_i32x4(twice, gains);
  const v128_t second = wasm_i64x2_extmul_high_i32x4(twice, gains);
  wasm_v128_store(out, wasm_i64x2_add(wasm_v128_load(out), first));
  wasm_v128_store(out + 2, wasm_i64x2_add(wasm_v128_load(out + 2), second));
}

std::int32_t BytePairAt(const std::uint8_t* dram, std::uint32_t address) {
  std::int32_t bytes;
  std::memcpy(&bytes, dram + address, sizeof bytes);
  return bytes;
}

}  // namespace

// The AVX2 loop at half the width: WebAssembly has no gather, so the four byte pairs are four
// plain loads; the interpolation and the 32 x 32 -> 64-bit products are as exact as the scalar
// loop's.
void Mix8BitSimd128(const MixRun& run) {
  std::int64_t* mix = run.mix;
  std::uint32_t position = run.position;
  const v128_t lane_steps = wasm_i32x4_mul(wasm_i32x4_splat(static_cast<std::int32_t>(run.step)),
                                           wasm_i32x4_make(0, 1, 2, 3));
  const v128_t address_mask = wasm_i32x4_splat(static_cast<std::int32_t>(kDramAddressMask));
  const v128_t fraction_mask = wasm_i32x4_splat(static_cast<std::int32_t>(kPositionFractionMask));
  // 32-bit lanes left, right, left, right: each product takes one of them.
  const auto left = static_cast<std::int32_t>(run.left);
  const auto right = static_cast<std::int32_t>(run.right);
  const v128_t gains = wasm_i32x4_make(left, right, left, right);
  int i = 0;
  for (; i + 4 <= run.frames; i += 4, position += 4 * run.step, mix += 8) {
    const v128_t positions =
        wasm_i32x4_add(wasm_i32x4_splat(static_cast<std::int32_t>(position)), lane_steps);
    const v128_t addresses =
        wasm_v128_and(wasm_u32x4_shr(positions, kPositionFractionBits), address_mask);
    if (wasm_v128_any_true(wasm_i32x4_eq(addresses, address_mask))) {
      MixScalar(run.dram, mix, 4, position, run.step, run.left, run.right);
      continue;
    }
    const v128_t bytes =
        wasm_i32x4_make(BytePairAt(run.dram, wasm_u32x4_extract_lane(addresses, 0)),
                        BytePairAt(run.dram, wasm_u32x4_extract_lane(addresses, 1)),
                        BytePairAt(run.dram, wasm_u32x4_extract_lane(addresses, 2)),
                        BytePairAt(run.dram, wasm_u32x4_extract_lane(addresses, 3)));
    const v128_t s0 = wasm_i32x4_shr(wasm_i32x4_shl(bytes, 24), 24);
    const v128_t s1 = wasm_i32x4_shr(wasm_i32x4_shl(bytes, 16), 24);
    const v128_t fraction = wasm_v128_and(positions, fraction_mask);
    const v128_t s = wasm_i32x4_add(wasm_i32x4_shl(s0, kPositionFractionBits),
                                    wasm_i32x4_mul(wasm_i32x4_sub(s1, s0), fraction));
    AddPair(mix, wasm_i32x4_shuffle(s, s, 0, 0, 1, 1), gains);
    AddPair(mix + 4, wasm_i32x4_shuffle(s, s, 2, 2, 3, 3), gains);
  }
  MixScalar(run.dram, mix, run.frames - i, position, run.step, run.left, run.right);
}
#endif

namespace {

Mix8BitFn PickMix8Bit() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return Mix8BitAvx2;
#elif defined(__wasm_simd128__)
  return Mix8BitSimd128;
#endif
  return Mix8BitPortable;
}

}  // namespace

const Mix8BitFn kMix8Bit = PickMix8Bit();

}  // namespace pc::gf1
