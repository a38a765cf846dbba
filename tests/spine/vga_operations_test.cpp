#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "scenes/scene_machine.h"
#include "vga/vga_layer.h"

namespace {

using vga::kDisplayDisabled;
using vga::kVerticalRetrace;

constexpr std::uint32_t kPaletteLinear = 0x20000;

class VgaOperations : public ::testing::Test {
 protected:
  void SetUp() override { vga_.SetMode13(); }

  std::array<std::uint8_t, 3> Entry(std::uint8_t index) {
    machine_.Out8(vga::kDacReadIndexPort, index);
    return {machine_.In8(vga::kDacDataPort), machine_.In8(vga::kDacDataPort),
            machine_.In8(vga::kDacDataPort)};
  }
  pc::Nanos Now() const { return const_cast<pc::Machine&>(machine_).clock().now(); }

  // Polls the status port until the bits under `mask` become `set`, and returns the time of the
  // first read that saw them so.
  pc::Nanos Edge(std::uint8_t mask, bool set) {
    while (((machine_.In8(vga::kInputStatus1Port) & mask) != 0) == set) {
    }
    while (((machine_.In8(vga::kInputStatus1Port) & mask) != 0) != set) {
    }
    return Now();
  }

  pc::Machine machine_;
  vga::VgaLayer vga_{machine_.face()};
};

TEST_F(VgaOperations, BrightenEntryRaisesEachComponentUpTo63) {
  struct Case {
    std::array<std::uint8_t, 3> before, after;
  };
  for (const Case c : {Case{{63, 10, 62}, {63, 11, 63}}, Case{{0, 0, 0}, {1, 1, 1}},
                       Case{{63, 63, 63}, {63, 63, 63}}}) {
    vga_.SetRGB(7, 0, 1, 2);
    vga_.SetRGB(8, c.before[0], c.before[1], c.before[2]);
    vga_.SetRGB(9, 3, 4, 5);
    vga_.BrightenEntry(8);
    EXPECT_EQ(Entry(8), c.after);
    EXPECT_EQ(Entry(7), (std::array<std::uint8_t, 3>{0, 1, 2})) << "neighbour below touched";
    EXPECT_EQ(Entry(9), (std::array<std::uint8_t, 3>{3, 4, 5})) << "neighbour above touched";
  }
}

TEST_F(VgaOperations, ClearScreenZeroesAll64000Bytes) {
  EXPECT_EQ(scene_test::Screen(machine_), std::vector<std::uint8_t>(64000, 0)) << "after SetMode13";
  for (std::uint32_t i = 0; i < 64000; ++i) machine_.memory().Write8(0xA0000 + i, 0x5A);
  vga_.ClearScreen();
  EXPECT_EQ(scene_test::Screen(machine_), std::vector<std::uint8_t>(64000, 0));
}

TEST_F(VgaOperations, ReadPaletteFillsAll768BytesWithWhatLoadPaletteSent) {
  const std::vector<std::uint8_t> palette = scene_test::RandomBytes(768, 63, 5);
  machine_.memory().WriteBytes(kPaletteLinear, palette);
  vga_.LoadPalette(pc::FarPtr::FromLinear(kPaletteLinear));
  machine_.memory().Fill(pc::FarPtr::FromLinear(kPaletteLinear), 0xAA, 768);
  vga_.ReadPalette(pc::FarPtr::FromLinear(kPaletteLinear));
  std::vector<std::uint8_t> read(768);
  machine_.memory().ReadBytes(kPaletteLinear, read);
  EXPECT_EQ(read, palette);
  const auto dac = scene_test::ReadDac(machine_);
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), palette.begin()));
}

// The beam repeats every frame, so the edges found by polling predict where each wait returns;
// one port read (1 us) is the resolution.
TEST_F(VgaOperations, WaitsReturnAtTheEdgesTheyName) {
  constexpr pc::Nanos kOneRead = 2 * pc::kIoCycleNs;
  const pc::Nanos retrace_start = Edge(kVerticalRetrace, true);
  const pc::Nanos retrace_end = Edge(kVerticalRetrace, false);
  const pc::Nanos period = Edge(kVerticalRetrace, true) - retrace_start;
  const auto near_edge = [&](pc::Nanos t, pc::Nanos first_edge) {
    const pc::Nanos since = (t - first_edge) % period;
    return since <= kOneRead || period - since <= kOneRead;
  };

  // We stand right at a retrace start: WaitRetraceStart lets this retrace pass.
  const pc::Nanos standing = Now();
  vga_.WaitRetraceStart();
  EXPECT_TRUE(near_edge(Now(), retrace_start));
  EXPECT_NEAR(static_cast<double>(Now() - standing), static_cast<double>(period), kOneRead)
      << "returned twice within one retrace";
  EXPECT_TRUE(machine_.In8(vga::kInputStatus1Port) & kVerticalRetrace);

  // Inside the retrace WaitRetraceEnd returns at the end of this one.
  vga_.WaitRetraceEnd();
  EXPECT_TRUE(near_edge(Now(), retrace_end));
  EXPECT_LT(Now() - standing, period + (retrace_end - retrace_start) + kOneRead);
  EXPECT_FALSE(machine_.In8(vga::kInputStatus1Port) & kVerticalRetrace);

  // In the display, WaitRetraceEnd returns at the end of the next retrace.
  const pc::Nanos mid_frame = Edge(kDisplayDisabled, false) + period / 2;
  machine_.RunFor(mid_frame - Now());
  vga_.WaitRetraceEnd();
  EXPECT_TRUE(near_edge(Now(), retrace_end));
  EXPECT_LT(Now() - mid_frame, period);

  // Two blank waits in the middle of the picture are one scan line apart.
  machine_.RunFor(period / 2);
  vga_.WaitBlank();
  const pc::Nanos line_end = Now();
  EXPECT_TRUE(machine_.In8(vga::kInputStatus1Port) & kDisplayDisabled);
  vga_.WaitBlank();
  const double line_ns = 800 * 1e9 / 25'175'000;
  EXPECT_NEAR(static_cast<double>(Now() - line_end), line_ns, kOneRead);
}

}  // namespace
