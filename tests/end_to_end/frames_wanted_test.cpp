// The card draws a frame only when someone takes its pixels, and what it remembers of earlier
// rows must not go stale over the frames it skipped: a frame taken after skipped ones shows what
// it shows when every frame is drawn.
#include <gtest/gtest.h>

#include <map>

#include "host/recordings/frame_log.h"
#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

// Takes the pixels of the frames for which `wanted` says so, and keeps their hashes.
struct Taker : pc::FrameSink {
  bool (*wanted)(std::uint64_t frame);
  std::map<std::uint64_t, std::uint64_t> hashes;
  std::uint64_t records = 0;
  explicit Taker(bool (*w)(std::uint64_t)) : wanted(w) {}

  bool WantsPixels(std::uint64_t frame) const override { return wanted(frame); }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    ++records;
    if (wanted(record.number)) {
      hashes[record.number] = host::FrameHash(rgb);
    } else {
      EXPECT_TRUE(rgb.empty()) << "frame " << record.number << " drawn for nobody";
    }
  }
};

Taker RunWith(bool (*wanted)(std::uint64_t)) {
  pc::Machine machine;
  Taker taker(wanted);
  machine.vga().AttachFrameSink(&taker);
  testing_support::RunIntroPart(machine, {});
  machine.vga().AttachFrameSink(nullptr);
  return taker;
}

TEST(FramesWanted, AFrameTakenAfterSkippedOnesShowsWhatItShowsWhenAllAreDrawn) {
  const Taker all = RunWith([](std::uint64_t) { return true; });
  // Gaps of one to several frames, in every scene.
  const Taker some = RunWith([](std::uint64_t n) { return n % 7 == 3 || n % 11 == 0; });
  EXPECT_EQ(some.records, all.records) << "every frame still has its record";
  ASSERT_GT(some.hashes.size(), 2000u);
  for (const auto& [frame, hash] : some.hashes) {
    ASSERT_EQ(hash, all.hashes.at(frame)) << "frame " << frame;
  }
}

}  // namespace
