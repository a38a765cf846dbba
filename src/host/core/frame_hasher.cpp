#include "host/core/frame_hasher.h"

// The secret-making call is in the library's advanced part.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace host {

namespace {

// The long form of XXH3-64 with the default secret, as its authors describe it: 64-byte stripes,
// sixteen to a 1 KB block, each block's stripes added into eight 64-bit accumulators and the
// accumulators scrambled after every whole block; what is left after the last whole block, and
// the input's last stripe, are added without a scramble, and the accumulators merge into one.
constexpr std::size_t kStripeBytes = 64;
constexpr std::size_t kStripesPerBlock = 16;
constexpr std::size_t kBlockBytes = kStripeBytes * kStripesPerBlock;
constexpr std::size_t kSecretStep = 8;  // a stripe's secret starts 8 bytes after the one before
constexpr std::size_t kLastStripeSecretBack = 7;
constexpr std::size_t kMergeSecretStart = 11;
constexpr std::size_t kLongestShortInput = 240;  // up to here XXH3 takes other paths

constexpr std::uint64_t kPrime32_1 = 0x9E3779B1u;
constexpr std::uint64_t kPrime32_2 = 0x85EBCA77u;
constexpr std::uint64_t kPrime32_3 = 0xC2B2AE3Du;
constexpr std::uint64_t kPrime64_1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kPrime64_2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t kPrime64_3 = 0x165667B19E3779F9u;
constexpr std::uint64_t kPrime64_4 = 0x85EBCA77C2B2AE63u;
constexpr std::uint64_t kPrime64_5 = 0x27D4EB2F165667C5u;
constexpr std::uint64_t kAvalanche = 0x165667919E3779F9u;

using Lanes = std::array<std::uint64_t, 8>;

// x86 is little-endian, as XXH3 reads its input.
std::uint64_t Read64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void AddStripe(Lanes& acc, const std::uint8_t* data, const std::uint8_t* secret) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t value = Read64(data + 8 * i);
    const std::uint64_t keyed = value ^ Read64(secret + 8 * i);
    acc[i ^ 1] += value;
    acc[i] += (keyed & 0xFFFFFFFFu) * (keyed >> 32);
  }
}

void Scramble(Lanes& acc, const std::uint8_t* secret) {
  for (int i = 0; i < 8; ++i) {
    std::uint64_t a = acc[i];
    a ^= a >> 47;
    a ^= Read64(secret + 8 * i);
    acc[i] = a * kPrime32_1;
  }
}

__extension__ typedef unsigned __int128 Product128;

std::uint64_t MultiplyFold(std::uint64_t a, std::uint64_t b) {
  const Product128 product = static_cast<Product128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

using SumBlockFn = void (*)(const std::uint8_t* block, const std::uint8_t* secret, Lanes& sum);

void SumBlockPortable(const std::uint8_t* block, const std::uint8_t* secret, Lanes& sum) {
  sum = {};
  for (std::size_t n = 0; n < kStripesPerBlock; ++n) {
    AddStripe(sum, block + n * kStripeBytes, secret + n * kSecretStep);
  }
}

#if defined(__x86_64__)
// Half a stripe per register: the lanes' swap is one shuffle within each 128-bit half, the
// 32 x 32 -> 64-bit product one multiply.
__attribute__((target("avx2"))) void SumBlockAvx2(const std::uint8_t* block,
                                                  const std::uint8_t* secret, Lanes& sum) {
  __m256i low = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  for (std::size_t n = 0; n < kStripesPerBlock; ++n) {
    const std::uint8_t* data = block + n * kStripeBytes;
    const std::uint8_t* key = secret + n * kSecretStep;
    for (int half = 0; half < 2; ++half) {
      const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * half));
      const __m256i keyed = _mm256_xor_si256(
          value, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + 32 * half)));
      const __m256i product = _mm256_mul_epu32(keyed, _mm256_srli_epi64(keyed, 32));
      const __m256i swapped = _mm256_shuffle_epi32(value, _MM_SHUFFLE(1, 0, 3, 2));
      __m256i& lanes = half == 0 ? low : high;
      lanes = _mm256_add_epi64(lanes, _mm256_add_epi64(swapped, product));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum.data()), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum.data() + 4), high);
}
#elif defined(__wasm_simd128__)
// A quarter stripe per register: the lanes' swap is one shuffle, the 32 x 32 -> 64-bit product
// one widening multiply of the keyed lanes' low halves by their high halves.
void SumBlockSimd128(const std::uint8_t* block, const std::uint8_t* secret, Lanes& sum) {
  v128_t lanes[4] = {wasm_i64x2_splat(0), wasm_i64x2_splat(0), wasm_i64x2_splat(0),
                     wasm_i64x2_splat(0)};
  for (std::size_t n = 0; n < kStripesPerBlock; ++n) {
    const std::uint8_t* data = block + n * kStripeBytes;
    const std::uint8_t* key = secret + n * kSecretStep;
    for (int q = 0; q < 4; ++q) {
      const v128_t value = wasm_v128_load(data + 16 * q);
      const v128_t keyed = wasm_v128_xor(value, wasm_v128_load(key + 16 * q));
      const v128_t low = wasm_i32x4_shuffle(keyed, keyed, 0, 2, 0, 2);
      const v128_t high = wasm_i32x4_shuffle(keyed, keyed, 1, 3, 1, 3);
      const v128_t product = wasm_u64x2_extmul_low_u32x4(low, high);
      const v128_t swapped = wasm_i64x2_shuffle(value, value, 1, 0);
      lanes[q] = wasm_i64x2_add(lanes[q], wasm_i64x2_add(swapped, product));
    }
  }
  for (int q = 0; q < 4; ++q) wasm_v128_store(sum.data() + 2 * q, lanes[q]);
}
#endif

SumBlockFn PickSumBlock() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return SumBlockAvx2;
#elif defined(__wasm_simd128__)
  return SumBlockSimd128;
#endif
  return SumBlockPortable;
}

const SumBlockFn kSumBlock = PickSumBlock();

// What every whole block does to the accumulators: its sums added, then the scramble.
using AddBlocksFn = void (*)(Lanes& acc, const Lanes* sums, std::size_t blocks,
                             const std::uint8_t* key);

void AddBlocksPortable(Lanes& acc, const Lanes* sums, std::size_t blocks, const std::uint8_t* key) {
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 8; ++i) acc[i] += sums[b][i];
    Scramble(acc, key);
  }
}

#if defined(__x86_64__)
// The product with a 32-bit prime is two 32 x 32 -> 64-bit multiplies, the high half's shifted up.
__attribute__((target("avx2"))) inline __m256i ScrambleAvx2(__m256i a, __m256i key) {
  const __m256i prime = _mm256_set1_epi64x(kPrime32_1);
  a = _mm256_xor_si256(_mm256_xor_si256(a, _mm256_srli_epi64(a, 47)), key);
  const __m256i product_low = _mm256_mul_epu32(a, prime);
  const __m256i product_high = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), prime);
  return _mm256_add_epi64(product_low, _mm256_slli_epi64(product_high, 32));
}

// A frame has hundreds of blocks, so the scrambles alone are worth vector code: the accumulators
// stay in two registers from the first block to the last.
__attribute__((target("avx2"))) void AddBlocksAvx2(Lanes& acc, const Lanes* sums,
                                                   std::size_t blocks, const std::uint8_t* key) {
  const __m256i key_low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key));
  const __m256i key_high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + 32));
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc.data()));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc.data() + 4));
  for (std::size_t b = 0; b < blocks; ++b) {
    const auto* sum = reinterpret_cast<const __m256i*>(sums[b].data());
    low = ScrambleAvx2(_mm256_add_epi64(low, _mm256_loadu_si256(sum)), key_low);
    high = ScrambleAvx2(_mm256_add_epi64(high, _mm256_loadu_si256(sum + 1)), key_high);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc.data()), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc.data() + 4), high);
}
#endif

AddBlocksFn PickAddBlocks() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return AddBlocksAvx2;
#endif
  return AddBlocksPortable;
}

const AddBlocksFn kAddBlocks = PickAddBlocks();

}  // namespace

FrameHasher::FrameHasher() {
  // The default secret is the one a seed of 0 gives.
  XXH3_generateSecret_fromSeed(secret_.data(), 0);
}

// Marks the blocks of the rows whose versions moved, or all of them when the rows cannot be told.
void FrameHasher::ForgetRows(std::span<const std::uint8_t> rgb,
                             std::span<const std::uint32_t> row_versions) {
  const std::size_t blocks = (rgb.size() - 1) / kBlockBytes;
  const bool comparable = !row_versions.empty() && rgb.size() % row_versions.size() == 0 &&
                          rgb.size() == bytes_ && row_versions.size() == versions_.size();
  if (!comparable) {
    block_sums_.assign(blocks, Lanes{});
    block_stale_.assign(blocks, true);
  } else {
    const std::size_t row_bytes = rgb.size() / row_versions.size();
    for (std::size_t r = 0; r < row_versions.size(); ++r) {
      if (row_versions[r] == versions_[r]) continue;
      const std::size_t last = std::min(((r + 1) * row_bytes - 1) / kBlockBytes + 1, blocks);
      for (std::size_t b = r * row_bytes / kBlockBytes; b < last; ++b) block_stale_[b] = true;
    }
  }
  versions_.assign(row_versions.begin(), row_versions.end());
  bytes_ = rgb.size();
}

std::uint64_t FrameHasher::Hash(std::span<const std::uint8_t> rgb,
                                std::span<const std::uint32_t> row_versions) {
  if (rgb.size() <= kLongestShortInput) return XXH3_64bits(rgb.data(), rgb.size());
  ForgetRows(rgb, row_versions);
  const std::uint8_t* data = rgb.data();
  const std::uint8_t* secret = secret_.data();
  const std::size_t blocks = block_sums_.size();
  Lanes acc = {kPrime32_3, kPrime64_1, kPrime64_2, kPrime64_3,
               kPrime64_4, kPrime32_2, kPrime64_5, kPrime32_1};
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!block_stale_[b]) continue;
    kSumBlock(data + b * kBlockBytes, secret, block_sums_[b]);
    block_stale_[b] = false;
  }
  kAddBlocks(acc, block_sums_.data(), blocks, secret + kSecretBytes - kStripeBytes);
  const std::size_t tail_stripes = (rgb.size() - 1 - blocks * kBlockBytes) / kStripeBytes;
  for (std::size_t n = 0; n < tail_stripes; ++n) {
    AddStripe(acc, data + blocks * kBlockBytes + n * kStripeBytes, secret + n * kSecretStep);
  }
  AddStripe(acc, data + rgb.size() - kStripeBytes,
            secret + kSecretBytes - kStripeBytes - kLastStripeSecretBack);

  std::uint64_t h = rgb.size() * kPrime64_1;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* key = secret + kMergeSecretStart + 16 * i;
    h += MultiplyFold(acc[2 * i] ^ Read64(key), acc[2 * i + 1] ^ Read64(key + 8));
  }
  h ^= h >> 37;
  h *= kAvalanche;
  return h ^ (h >> 32);
}

}  // namespace host
