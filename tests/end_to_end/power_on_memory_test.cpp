// What conventional memory holds at power-on makes no difference to the intro: a DOS program gets
// its heap as earlier programs left it, so everything it reads it must have set first.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <vector>

#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

// Every displayed frame's picture and every port access, each boiled down to a hash.
class RunDigest : public pc::FrameSink, public pc::IoTraceSink {
 public:
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t> rgb) override {
    frames.push_back(XXH3_64bits(rgb.data(), rgb.size()));
  }
  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    const std::uint64_t access[] = {static_cast<std::uint64_t>(time),
                                    dir == pc::IoDirection::kOut ? 1u : 0u,
                                    static_cast<std::uint64_t>(width), port, value};
    ports = XXH3_64bits_withSeed(access, sizeof access, ports);
  }
  std::vector<std::uint64_t> frames;
  std::uint64_t ports = 0;
};

RunDigest WholeRun(bool power_on_pattern) {
  pc::Machine machine(pc::MachineConfig{.power_on_pattern = power_on_pattern});
  RunDigest digest;
  machine.vga().AttachFrameSink(&digest);
  machine.SetIoTrace(&digest);
  const testing_support::IntroRun run = testing_support::RunIntroPart(machine, nullptr);
  EXPECT_EQ(run.exit_code, 0);
  return digest;
}

TEST(PowerOnMemory, AFilledMemoryShowsAndPlaysTheSameIntroAsAClearedOne) {
  const RunDigest cleared = WholeRun(false);
  const RunDigest filled = WholeRun(true);
  ASSERT_EQ(filled.frames.size(), cleared.frames.size());
  for (std::size_t n = 0; n < cleared.frames.size(); ++n) {
    ASSERT_EQ(filled.frames[n], cleared.frames[n]) << "frame " << n;
  }
  EXPECT_EQ(filled.ports, cleared.ports);
}

}  // namespace
