/*
 * Runs frames through a pool of PNG encoder threads and checks what reaches the writer callback:
 * the order, the pixels, the limit on waiting frames and the errors. Encode hands a frame over and
 * may block while the pool is full. Finish waits for the outcome and returns the first failure, so
 * the tests look at what the callback recorded only after it.
 */
#include "host/recordings/frame_png_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "host_test_support.h"

namespace {

using host_test::TempDir;

// Each frame different, and some of text-mode width, so that a frame written under another's
// number, or with another's pixels, shows.
struct Frame {
  pc::FrameRecord record;
  std::vector<std::uint8_t> rgb;
};

// The number alone decides the width and all the pixels, so the writer callback can build the
// expected frame again from the record it receives. Every third number, starting with 0, has text
// width.
Frame MakeFrame(std::uint64_t number) {
  Frame f;
  f.record.number = number;
  f.record.width = number % 3 == 0 ? pc::FrameSink::kTextWidth : pc::FrameSink::kWidth;
  f.rgb.resize(std::size_t{3} * f.record.width * f.record.height);
  for (std::size_t i = 0; i < f.rgb.size(); ++i) {
    f.rgb[i] = static_cast<std::uint8_t>((i / 960 + number) * (i % 7 == 0 ? 3 : 1));
  }
  return f;
}

host_test::DecodedPng Decode(const TempDir& dir, std::span<const std::uint8_t> png) {
  const std::string path = dir / "frame.png";
  // The unnamed stream is closed at the end of this statement, so the file is complete before it
  // is decoded. Each call overwrites the same file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return host_test::DecodePng(path);
}

// The machine's own frames, whose pixels the tests can tell apart.
constexpr int kRawStills = 0;

TEST(FramePngPool, WritesEveryFrameInTheOrderItWasHandedOverWithItsOwnPixels) {
  TempDir dir;
  constexpr int kFrames = 40;
  std::vector<std::uint64_t> order;
  std::vector<bool> intact;
  host::FramePngPool pool(
      4, kRawStills,
      [&](const pc::FrameRecord& record, std::span<const std::uint8_t> png, std::string& error) {
        EXPECT_EQ(error, "");
        order.push_back(record.number);
        const auto decoded = Decode(dir, png);
        const Frame expected = MakeFrame(record.number);
        intact.push_back(decoded.width == expected.record.width && decoded.rgb == expected.rgb);
        return true;
      });
  for (int n = 0; n < kFrames; ++n) {
    const Frame f = MakeFrame(static_cast<std::uint64_t>(n));
    // The frame is gone after this pass of the loop, so the pool must work from its own copy of
    // the pixels.
    pool.Encode(f.record, f.rgb);
  }
  std::string error;
  ASSERT_TRUE(pool.Finish(error)) << error;
  ASSERT_EQ(order.size(), std::size_t{kFrames});
  for (int n = 0; n < kFrames; ++n) {
    EXPECT_EQ(order[n], static_cast<std::uint64_t>(n));
    EXPECT_TRUE(intact[n]) << "frame " << n;
  }
}

TEST(FramePngPool, AFailedWriteStopsThePoolAndIsWhatFinishSays) {
  std::vector<std::uint64_t> written;
  host::FramePngPool pool(
      3, kRawStills,
      [&](const pc::FrameRecord& record, std::span<const std::uint8_t>, std::string& error) {
        written.push_back(record.number);
        // Frames 0 to 4 succeed and frame 5 fails, while the loop below still hands over all 30:
        // Encode has to keep returning after the failure.
        if (record.number < 5) return true;
        error = "disk full at frame " + std::to_string(record.number);
        return false;
      });
  for (int n = 0; n < 30; ++n) {
    const Frame f = MakeFrame(static_cast<std::uint64_t>(n));
    pool.Encode(f.record, f.rgb);
  }
  std::string error;
  EXPECT_FALSE(pool.Finish(error));
  EXPECT_EQ(error, "disk full at frame 5");
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5})) << "nothing after the failure";
}

// While the writer is held up, the machine is held back after two frames per thread, instead of
// the pool taking copies without end.
TEST(FramePngPool, HoldsAtMostTwoFramesPerThread) {
  constexpr int kThreads = 2;
  std::atomic<bool> released{false};
  host::FramePngPool pool(kThreads, kRawStills,
                          [&](const pc::FrameRecord&, std::span<const std::uint8_t>, std::string&) {
                            while (!released)
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            return true;
                          });
  std::atomic<int> handed_over{0};
  std::atomic<long> machine_thread{0};
  std::thread machine([&] {
    machine_thread = ::gettid();
    for (int n = 0; n < 20; ++n) {
      const Frame f = MakeFrame(static_cast<std::uint64_t>(n));
      pool.Encode(f.record, f.rgb);
      // Counted after Encode returns, so a frame whose call is blocked is not included.
      ++handed_over;
    }
  });
  // Until the machine's thread waits for the writer, as long as it is held up.
  EXPECT_TRUE(host_test::WaitUntil([&] {
    // The count alone would not show that the limit holds, as the thread could be about to hand
    // over a fifth frame. Waiting on a futex as well shows that it is blocked.
    return handed_over >= 2 * kThreads &&
           host_test::WaitChannel(machine_thread).find("futex") != std::string::npos;
  }));
  EXPECT_EQ(handed_over.load(), 2 * kThreads);
  // Must come before the join, because the machine's thread cannot end while the writer is held
  // up.
  released = true;
  machine.join();
  std::string error;
  EXPECT_TRUE(pool.Finish(error)) << error;
  EXPECT_EQ(handed_over.load(), 20);
}

TEST(FramePngPool, AnEncoderThatCannotEncodeSaysSoToTheWriter) {
  std::string said;
  host::FramePngPool pool(
      1, kRawStills,
      [&](const pc::FrameRecord&, std::span<const std::uint8_t>, std::string& error) {
        // The encoder's reason arrives in error, and is kept here before the writer's own wording
        // replaces it.
        said = error;
        error = "frame: " + error;
        return false;
      });
  pc::FrameRecord record;
  // The record promises 6,000,000 bytes of pixels, but the span handed over is empty.
  record.width = 2'000'000;  // and no pixels
  record.height = 1;
  pool.Encode(record, {});
  std::string error;
  EXPECT_FALSE(pool.Finish(error));
  EXPECT_FALSE(said.empty());
  EXPECT_EQ(error, "frame: " + said);
}

}  // namespace
