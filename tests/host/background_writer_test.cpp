#include "host/files/background_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host_test_support.h"

namespace {

// Pieces of every size, some larger than a chunk, some crossing its end: the file holds them all
// in order, and nothing of them before Finish has to be there, but everything after.
TEST(BackgroundWriter, TheFileHoldsEveryByteInOrderOnceFinished) {
  host_test::TempDir dir;
  const std::string path = dir / "out.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<std::uint8_t> expected;
  {
    host::BackgroundWriter writer(f, 1000);
    std::uint32_t seed = 7;
    for (std::size_t size : {1u, 999u, 1u, 1000u, 2500u, 0u, 17u, 4000u, 3u}) {
      std::vector<std::uint8_t> piece(size);
      for (std::uint8_t& b : piece) b = static_cast<std::uint8_t>((seed = seed * 69069 + 1) >> 24);
      writer.Write(piece);
      expected.insert(expected.end(), piece.begin(), piece.end());
    }
    writer.Finish();
    // The stream is the caller's again: what follows comes after.
    std::fputc('!', f);
    expected.push_back('!');
  }
  std::fclose(f);
  const std::string written = host_test::ReadFile(path);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

// Given up on, it goes without waiting for what it was handed, and the stream stays the caller's.
TEST(BackgroundWriter, AWriterGivenUpOnLeavesTheStreamToItsOwner) {
  host_test::TempDir dir;
  FILE* f = std::fopen((dir / "out.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  {
    host::BackgroundWriter writer(f, 64);
    const std::vector<std::uint8_t> piece(10000, 1);
    writer.Write(piece);
  }
  EXPECT_EQ(std::fputc('!', f), '!');
  EXPECT_EQ(std::fclose(f), 0);
}

}  // namespace
