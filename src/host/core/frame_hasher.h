// XXH3-64 of a frame's RGB bytes, exactly as the library computes it, for a run of frames that
// differ from each other in a few rows. The long XXH3 adds each 1 KB block into its accumulators
// before a scramble that ties the blocks together: what a block adds depends on its bytes alone,
// so a block whose rows are as they were in the last frame adds what it added then, and only the
// scrambles, cheap next to reading the block, are done again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

class FrameHasher {
 public:
  FrameHasher();

  // `row_versions`, one per row of equal length (or empty: every row new), change whenever a
  // row's bytes may have changed since the last call.
  std::uint64_t Hash(std::span<const std::uint8_t> rgb,
                     std::span<const std::uint32_t> row_versions = {});

 private:
  using Lanes = std::array<std::uint64_t, 8>;
  static constexpr std::size_t kSecretBytes = 192;

  void ForgetRows(std::span<const std::uint8_t> rgb, std::span<const std::uint32_t> row_versions);

  std::array<std::uint8_t, kSecretBytes> secret_;
  // Per whole block: what its sixteen stripes add to the accumulators.
  std::vector<Lanes> block_sums_;
  std::vector<bool> block_stale_;
  std::vector<std::uint32_t> versions_;  // as of the last call
  std::size_t bytes_ = 0;                // the last frame's size
};

}  // namespace host
