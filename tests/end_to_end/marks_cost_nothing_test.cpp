// The intro's scene marks are for whoever watches the machine: the machine itself must not notice
// them. The whole run's port traffic, with its times, and its pictures are the same whether or not
// anything listens to the marks.
#include <gtest/gtest.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <string>
#include <vector>

#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

class TrafficHash : public pc::IoTraceSink, public pc::FrameSink {
 public:
  TrafficHash() { XXH3_64bits_reset(&state_); }
  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    const std::uint64_t packed[2] = {time, std::uint64_t{value} << 32 | std::uint64_t{port} << 16 |
                                               static_cast<unsigned>(width) << 1 |
                                               (dir == pc::IoDirection::kOut)};
    XXH3_64bits_update(&state_, packed, sizeof packed);
  }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    XXH3_64bits_update(&state_, &record.time, sizeof record.time);
    XXH3_64bits_update(&state_, rgb.data(), rgb.size());
  }
  std::uint64_t digest() const { return XXH3_64bits_digest(&state_); }

 private:
  XXH3_state_t state_;
};

class Marks : public pc::ProgramMarkSink {
 public:
  void Mark(std::string_view label, pc::Nanos) override { labels.emplace_back(label); }
  std::vector<std::string> labels;
};

struct Outcome {
  std::uint64_t digest = 0;
  pc::Nanos end = 0;
};

Outcome WholeIntro(pc::ProgramMarkSink* marks) {
  pc::Machine machine;
  TrafficHash hash;
  machine.SetIoTrace(&hash);
  machine.vga().AttachFrameSink(&hash);
  machine.SetMarkSink(marks);
  testing_support::RunIntroPart(machine, {});
  return {hash.digest(), machine.clock().now()};
}

TEST(SceneMarks, CostTheMachineNothing) {
  Marks marks;
  const Outcome watched = WholeIntro(&marks);
  const Outcome unwatched = WholeIntro(nullptr);
  EXPECT_EQ(marks.labels.size(), 5u);
  EXPECT_EQ(watched.end, unwatched.end);
  EXPECT_EQ(watched.digest, unwatched.digest);
}

}  // namespace
