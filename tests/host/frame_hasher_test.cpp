// The frame log's hash is the library's XXH3-64 of the frame's bytes, whatever rows changed
// between frames and whatever the frame's size.
#include "host/core/frame_hasher.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> v(bytes);
  for (std::uint8_t& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return v;
}

std::uint64_t Library(const std::vector<std::uint8_t>& bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

TEST(FrameHasher, IsXxh3OfTheBytesAtEverySize) {
  host::FrameHasher hasher;
  // Short inputs, one block and a stripe, whole blocks with a partial last stripe, and frames.
  for (const std::size_t bytes :
       {0u, 17u, 240u, 241u, 1024u, 1025u, 2111u, 4096u, 384000u, 864000u}) {
    const auto data = Noise(bytes, static_cast<std::uint32_t>(bytes));
    EXPECT_EQ(hasher.Hash(data), Library(data)) << bytes << " bytes";
  }
}

TEST(FrameHasher, FollowsRowsThatChangeBetweenFrames) {
  constexpr int kRows = 400;
  struct Frame {
    std::size_t row_bytes;
    std::vector<int> changed;  // rows rewritten since the frame before
  };
  const std::vector<Frame> frames = {
      {960, {}},                   // the first frame: nothing known yet
      {960, {}},                   // the same again
      {960, {0}},                  // the first row, inside block 0
      {960, {16, 17}},             // rows across a block boundary (byte 16384)
      {960, {399}},                // the last row: the last stripe and the partial block
      {960, {5, 6, 7, 200, 398}},  // several apart
      {2160, {}},                  // another size: nothing carries over
      {2160, {123}},
      {960, {}},  // and back
  };
  host::FrameHasher hasher;
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint32_t> versions(kRows, 0);
  std::uint32_t seed = 1;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const Frame& frame = frames[f];
    if (rgb.size() != frame.row_bytes * kRows) {
      rgb = Noise(frame.row_bytes * kRows, ++seed);
    }
    for (const int row : frame.changed) {
      const auto fresh = Noise(frame.row_bytes, ++seed);
      std::copy(fresh.begin(), fresh.end(), rgb.begin() + row * frame.row_bytes);
      ++versions[row];
    }
    EXPECT_EQ(hasher.Hash(rgb, versions), Library(rgb)) << "frame " << f;
  }
  // A row changed without its version moving is taken as it was: the versions are the contract.
  rgb[5] ^= 1;
  EXPECT_NE(hasher.Hash(rgb, versions), Library(rgb));
  EXPECT_EQ(hasher.Hash(rgb), Library(rgb)) << "without versions every row is read";
}

}  // namespace
