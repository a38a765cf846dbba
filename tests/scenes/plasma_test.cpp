/*
 * Checks the plasma effect from its offset tables up to the whole scene, on an emulated machine.
 * The arithmetic comes first: table values, then the window starts that a pair of indices gives.
 * The fixture in the middle runs AddLayers on random layers and compares the screen with sums
 * worked out from its own copies. The scene tests go through OnPlasma, which gives each a new
 * machine in mode 13h, so they share no state; they look at the DAC, the port trace, the frame
 * count and the pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/stored_blocks.h"
#include "driver/plasma_scene.h"
#include "scenes/scene_machine.h"
#include "support/intro_harness.h"
#include "vga/add_layers.h"

namespace {

using driver::PlasmaState;
using vga::LayerOffset;

// The listed values fit 75 + 75 * cos(2 * pi * k / 128), and the same with sin, rounded to
// nearest: k = 1 gives a sine entry of 78.68, listed as 79.
TEST(OffsetTables, HoldTheListedValues) {
  const driver::PlasmaTables t = driver::FillOffsetTables();
  const std::vector<int> cos_start = {150, 150, 150, 149, 149, 148, 147, 146};
  const std::vector<int> sin_start = {75, 79, 82, 86, 90, 93, 97, 100};
  EXPECT_EQ(std::vector<int>(t.CosOffsets.begin(), t.CosOffsets.begin() + 8), cos_start);
  EXPECT_EQ(std::vector<int>(t.SinOffsets.begin(), t.SinOffsets.begin() + 8), sin_start);
  struct Run {
    const std::array<std::int16_t, 128>& table;
    int first, last, value;
  };
  // Rounding flattens an extreme over five entries: at k = 62 the cosine wave stands at 0.36,
  // which becomes 0.
  for (const Run run : {Run{t.CosOffsets, 62, 66, 0}, Run{t.SinOffsets, 30, 34, 150},
                        Run{t.SinOffsets, 94, 98, 0}}) {
    for (int k = run.first; k <= run.last; ++k) EXPECT_EQ(run.table[k], run.value) << "k " << k;
  }
  // The range bounds the window starts: 150 * 320 + 150 = 48150 is the most that two entries can
  // give as row and column.
  for (const auto* table : {&t.CosOffsets, &t.SinOffsets}) {
    EXPECT_TRUE(
        std::all_of(table->begin(), table->end(), [](int v) { return v >= 0 && v <= 150; }));
  }
}

TEST(PlasmaFrames, WaveWindowsStartWhereTheFramesNeedThem) {
  PlasmaState state;
  state.tables = driver::FillOffsetTables();
  struct Case {
    std::uint16_t i, j;
    std::uint16_t first, second;
  };
  // Offsets are row * 320 + column: 48075 is row 150, column 75, and 24107 is row 75, column 107.
  // The second pair of indices belongs to frame 564, the last one the scene shows.
  for (const Case c : {Case{0, 23, 48075, 24107}, Case{56, 79, 2024, 33299}}) {
    state.i = c.i;
    state.j = c.j;
    const driver::WaveStarts s = driver::FrameWaveStarts(state);
    EXPECT_EQ(LayerOffset(s.x1, s.y1), c.first) << "i " << c.i;
    EXPECT_EQ(LayerOffset(s.x2, s.y2), c.second) << "i " << c.i;
  }
  // Every frame's windows start below the wrap point.
  std::uint16_t largest_first = 0;
  std::uint16_t largest_second = 0;
  for (std::uint16_t i = 0; i < driver::kPlasmaIndexCycle; ++i) {
    state.i = i;
    for (std::uint16_t j = 0; j < driver::kPlasmaIndexCycle; ++j) {
      // The scene starts with j 23 ahead of i, so only pairs with that distance count. Adding the
      // cycle before subtracting keeps the left side from going negative once j has wrapped and i
      // has not.
      if ((j + driver::kPlasmaIndexCycle - i) % driver::kPlasmaIndexCycle != 23) continue;
      state.j = j;
      const driver::WaveStarts s = driver::FrameWaveStarts(state);
      largest_first = std::max(largest_first, LayerOffset(s.x1, s.y1));
      largest_second = std::max(largest_second, LayerOffset(s.x2, s.y2));
    }
  }
  // 48082 is row 150, column 82, reached at i = 2, where the cosine entry is still 150 and the
  // sine entry is 82. 48011 is row 150, column 11.
  EXPECT_EQ(largest_first, 48082);
  EXPECT_EQ(largest_second, 48011);
}

// Two small random layers, one used twice, as the plasma uses them.
class AddLayersTest : public ::testing::Test {
 protected:
  // The layers lie 0x10000 apart, so each block of 64000 bytes has 64 KB to itself, below the
  // screen at 0xA0000.
  static constexpr std::uint32_t kPLinear = 0x20000;
  static constexpr std::uint32_t kQLinear = 0x30000;

  void SetUp() override {
    scene_test::SetMode13h(machine_);
    // With bytes of at most 60, three terms reach 180 and cannot overflow a byte. Different seeds
    // make a mix-up of the two layers visible.
    p_ = scene_test::RandomBytes(64000, 60, 11);
    q_ = scene_test::RandomBytes(64000, 60, 12);
    machine_.memory().WriteBytes(kPLinear, p_);
    machine_.memory().WriteBytes(kQLinear, q_);
  }
  // Both windows read the first layer; the second is added from its own offset 0. screen_ is a
  // snapshot taken here, so later drawing does not change it.
  void Add(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
    vga::AddLayers(machine_.face(), x1, y1, x2, y2, pc::FarPtr::FromLinear(kPLinear),
                   pc::FarPtr::FromLinear(kQLinear));
    screen_ = scene_test::Screen(machine_);
  }

  pc::Machine machine_;
  std::vector<std::uint8_t> p_, q_, screen_;
};

// 63996 is 15999 groups of four. For the last group all three sources are back at 0, so offset
// 63997 shows 2 * p_[1] + q_[1].
TEST_F(AddLayersTest, AtOffsetZeroSumsInPlaceAndTheLastFourWrapToTheStart) {
  Add(0, 0, 0, 0);
  for (std::size_t k = 0; k < 63996; ++k) {
    ASSERT_EQ(screen_[k], 2 * p_[k] + q_[k]) << "offset " << k;
  }
  for (std::size_t k = 63996; k < 64000; ++k) {
    EXPECT_EQ(screen_[k], 2 * p_[k - 63996] + q_[k - 63996]) << "offset " << k;
  }
}

// A window that starts between groups reads up to byte 63998 before it starts again at 0.
TEST_F(AddLayersTest, WindowOffTheGroupGridReadsUpToByte63998) {
  // The first window's groups start at 3, 7 and so on up to 63995; the next start would be 63999,
  // and 0 takes its place.
  Add(3, 0, 0, 0);
  for (std::size_t k = 0; k < 63996; ++k) {
    ASSERT_EQ(screen_[k], p_[k + 3] + p_[k] + q_[k]) << "offset " << k;
  }
  for (std::size_t k = 63996; k < 64000; ++k) {
    EXPECT_EQ(screen_[k], 2 * p_[k - 63996] + q_[k - 63996]) << "offset " << k;
  }
}

TEST_F(AddLayersTest, ScreenEndsWithTheMaskFromItsFirstFourBytes) {
  std::fill(p_.begin(), p_.end(), 0);
  // The machine holds its own copy of the layers, so a change to p_ or q_ must be written again
  // before Add. With p_ zero, the mask is the only term left.
  machine_.memory().WriteBytes(kPLinear, p_);
  // 200 is above the random maximum of 60, so reading these bytes in place of the first four would
  // show.
  for (std::size_t k = 63996; k < 64000; ++k) q_[k] = 200;
  machine_.memory().WriteBytes(kQLinear, q_);
  Add(75, 150, 107, 75);
  EXPECT_EQ(std::vector<std::uint8_t>(screen_.end() - 4, screen_.end()),
            std::vector<std::uint8_t>(q_.begin(), q_.begin() + 4));
}

// Runs the plasma's set-up on a fresh intro in mode 13h, then the body.
template <typename Body>
void OnPlasma(Body body) {
  // The machine is destroyed on return, so the body has to finish its checks before then.
  pc::Machine machine;
  testing_support::RunIntroPart(machine,
                                [&](driver::SceneContext& ctx, const driver::MusicControlData&) {
                                  ctx.vga.SetMode13();
                                  body(ctx, machine);
                                });
}

std::span<const std::uint8_t> StoredPlasmaPalette() {
  return assets::Stored(assets::Block::WaveBlock)
      .bytes.subspan(assets::kPlasmaPaletteOffset, assets::kPaletteSize);
}

// 63 is the top of a six-bit DAC component. An empty span would pass as well, so callers hand in
// whole palettes.
bool AllWhite(std::span<const std::uint8_t> palette) {
  return std::all_of(palette.begin(), palette.end(), [](int c) { return c == 63; });
}

TEST(PlasmaScene, SetUpLeavesTheDacWhiteAndTheFadeStartingFromIt) {
  OnPlasma([](driver::SceneContext& ctx, pc::Machine& machine) {
    PlasmaState state;
    driver::PlasmaSetUp(ctx, state);
    EXPECT_TRUE(AllWhite(scene_test::ReadDac(machine)));
    EXPECT_TRUE(AllWhite(machine.memory().Ram(ctx.fade_palette.linear(), 768)));
    const auto scene = machine.memory().Ram(ctx.scene_palette.linear(), 768);
    EXPECT_TRUE(std::ranges::equal(scene, StoredPlasmaPalette()));
    EXPECT_EQ(state.i, 0);
    EXPECT_EQ(state.j, 23);
  });
}

// The frame's port traffic: the retrace wait, the palette straight after the retrace ends, then
// the wait for the blanking, after which the layers go out without touching a port.
TEST(PlasmaScene, FadeFrameLoadsThePaletteAsTheRetraceEnds) {
  struct PortAccess {
    pc::IoDirection dir;
    std::uint16_t port;
    std::uint16_t value;
  };
  struct Trace : pc::IoTraceSink {
    std::vector<PortAccess> accesses;
    void Access(pc::Nanos, pc::IoDirection dir, int, std::uint16_t port,
                std::uint16_t value) override {
      accesses.push_back({dir, port, value});
    }
  };
  OnPlasma([](driver::SceneContext& ctx, pc::Machine& machine) {
    PlasmaState state;
    driver::PlasmaSetUp(ctx, state);
    // The sink is a local and is attached around the one frame only: ReadDac below goes through
    // ports too, and the machine must not keep a pointer to a dead sink.
    Trace trace;
    machine.SetIoTrace(&trace);
    driver::PlasmaFrame(ctx, state, true);
    machine.SetIoTrace(nullptr);

    const auto& a = trace.accesses;
    const auto dac_start = std::find_if(
        a.begin(), a.end(), [](const PortAccess& x) { return x.port == vga::kDacWriteIndexPort; });
    ASSERT_NE(dac_start, a.end());
    // The last two polls before the palette must show the retrace bit set and then clear. This
    // check also keeps dac_start - 2 inside the vector.
    ASSERT_GE(dac_start - a.begin(), 2);
    for (auto it = a.begin(); it != dac_start; ++it) ASSERT_EQ(it->port, vga::kInputStatus1Port);
    EXPECT_TRUE((dac_start - 2)->value & vga::kVerticalRetrace);
    EXPECT_FALSE((dac_start - 1)->value & vga::kVerticalRetrace);
    // One index write and 768 data bytes make 769 accesses; the two reads after them are the least
    // that can show the edge into blanking.
    ASSERT_GE(a.end() - dac_start, 769 + 2);
    for (auto it = dac_start + 1; it != dac_start + 769; ++it)
      ASSERT_EQ(it->port, vga::kDacDataPort);
    for (auto it = dac_start + 769; it != a.end(); ++it)
      ASSERT_EQ(it->port, vga::kInputStatus1Port);
    EXPECT_FALSE((a.end() - 2)->value & vga::kDisplayDisabled);
    EXPECT_TRUE((a.end() - 1)->value & vga::kDisplayDisabled);

    // One step down from white already, where the target lies below it.
    const auto dac = scene_test::ReadDac(machine);
    const auto target = StoredPlasmaPalette();
    for (std::size_t c = 0; c < dac.size(); ++c) {
      // A target of 10 gives 62 after one step, while a target of 63 stays at 63.
      ASSERT_EQ(dac[c], std::max<int>(target[c], 62)) << "component " << c;
    }
    EXPECT_EQ(scene_test::Pixel(machine, 0, 0), 17);
  });
}

TEST(PlasmaScene, Runs566FramesAndLeavesFrame564WithItsPalette) {
  OnPlasma([](driver::SceneContext& ctx, pc::Machine& machine) {
    scene_test::FrameCounter frames(ctx, machine);
    // Numbered from 0, the 64 + 501 frames end on 564; the count holds one period more.
    EXPECT_EQ(frames.Count([&] { driver::PlasmaScene(ctx); }), 1 + 64 + 501);

    // Taken before the redraw below overwrites the screen.
    const std::vector<std::uint8_t> last = scene_test::Screen(machine);
    EXPECT_EQ(last[0], 6);
    for (std::size_t k = 0; k < last.size(); ++k) {
      ASSERT_TRUE((last[k] >= 2 && last[k] <= 30) || (last[k] >= 130 && last[k] <= 158))
          << "offset " << k << " is " << int{last[k]};
    }
    const auto dac = scene_test::ReadDac(machine);
    EXPECT_TRUE(std::ranges::equal(dac, StoredPlasmaPalette()));

    // Rebuilds the last frame by hand, with j = 56 + 23 = 79, and draws it over the scene's own
    // picture for the comparison.
    PlasmaState frame_564;
    frame_564.tables = driver::FillOffsetTables();
    frame_564.i = 56;
    frame_564.j = 79;
    const driver::WaveStarts s = driver::FrameWaveStarts(frame_564);
    vga::AddLayers(ctx.face, s.x1, s.y1, s.x2, s.y2, ctx.catalogue.WaveLayer(),
                   ctx.catalogue.MaskLayer());
    EXPECT_EQ(scene_test::Screen(machine), last) << "the scene did not end on frame 564";
  });
}

}  // namespace
