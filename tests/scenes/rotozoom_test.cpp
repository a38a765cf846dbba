/*
 * Checks the rotozoom from single pixels up to the whole scene. The fixture draws a 256 by 256
 * grid of random texels and compares screen pixels with the texel that the step arithmetic
 * predicts. The swing test follows the angle sequence without a machine. The scene tests run the
 * phases in order, each starting where the previous one stopped and two of them taking over its
 * column step, and count frames by the beam.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/stored_blocks.h"
#include "driver/rotozoom_scene.h"
#include "scenes/scene_machine.h"
#include "support/intro_harness.h"

namespace {

using scene_test::Pixel;

// The 65536 texels fill 0x20000 to 0x2FFFF exactly, so a sixteen-bit offset covers the whole grid.
constexpr std::uint32_t kGridLinear = 0x20000;
constexpr std::uint8_t kMarker = 0xEE;

// A grid of random texels, with texel (0, 0) the only one of its colour.
class DrawRotozoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_test::SetMode13h(machine_);
    grid_ = scene_test::RandomBytes(65536, 255, 7);
    // Existing markers drop to 0xED before texel 0 is set; in the other order texel 0 would lose
    // its marker too.
    std::replace(grid_.begin(), grid_.end(), kMarker, std::uint8_t{kMarker - 1});
    grid_[0] = kMarker;
    machine_.memory().WriteBytes(kGridLinear, grid_);
  }
  // The masks wrap both coordinates, negative ones included: column -99 becomes 157, which is what
  // pixel 0 shows in the unscaled picture.
  std::uint8_t Texel(int row, int column) const {
    return grid_[static_cast<std::size_t>((row & 255) * 256 + (column & 255))];
  }
  // Steps count in 1/256 of a texel, so 256 moves one whole texel per pixel.
  void Draw(std::int16_t row_step, std::int16_t col_step) {
    driver::DrawRotozoom(machine_.face(), row_step, col_step, pc::FarPtr::FromLinear(kGridLinear));
  }

  pc::Machine machine_;
  std::vector<std::uint8_t> grid_;
};

TEST_F(DrawRotozoomTest, UnscaledShowsRowYAndColumnXMinus99) {
  Draw(0, 256);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(machine_, x, y), Texel(y, x - 99)) << "pixel " << x << ", " << y;
    }
  }
}

TEST_F(DrawRotozoomTest, TexelZeroSitsOnPixel99OfRow0WhateverTheZoom) {
  // On row 0 the column is ColStep * (x - 99) / 256, which is zero at pixel 99 for any step. The
  // values include the scene's turning points 8010 and 4935; -15 is where 66 steps of 75 down from
  // 4935 end.
  for (const std::int16_t col_step : {60, 256, 360, 4935, 5010, 7935, 8010, -15}) {
    Draw(0, col_step);
    EXPECT_EQ(Pixel(machine_, 99, 0), kMarker) << "ColStep " << col_step;
  }
}

// Stepping V backwards by whole texels carries out of V on almost every pixel, and each carry
// adds 1/256 to U: by pixel 256 of row 0 the walk has crept into texture row 1.
TEST_F(DrawRotozoomTest, CarryOutOfTheColumnCreepsIntoTheRow) {
  Draw(0, -256);
  for (int x = 0; x < 320; ++x) {
    // Pixel 0 has already taken one step, so pixel 256 has taken 257. The step from column 0 to
    // column 255 is the one that does not carry, which leaves 256 carries, exactly one row.
    ASSERT_EQ(Pixel(machine_, x, 0), Texel(x >= 256 ? 1 : 0, 99 - x)) << "pixel " << x;
  }
}

// With ColStep 0 nothing carries along a row, so every pixel follows U = RowStep * (x + 1 - 160)
// and V = -RowStep * y; the row starts step V below zero from row 1 on without borrowing from U.
TEST_F(DrawRotozoomTest, RowStartsMoveAsSeparateWords) {
  Draw(1, 0);
  for (int y = 0; y < 200; ++y) {
    // Column 0 on row 0 and column 255 on the others, as -1 to -199 all have 0xFF in the high
    // byte.
    const int column = static_cast<std::uint16_t>(-y) >> 8;
    for (int x = 0; x < 320; ++x) {
      // Row 255 up to pixel 158 and row 0 from pixel 159, where U is 0. A borrow from V would make
      // that U 0xFFFF and show row 255 there.
      const int row = static_cast<std::uint16_t>(x + 1 - 160) >> 8;
      ASSERT_EQ(Pixel(machine_, x, y), Texel(row, column)) << "pixel " << x << ", " << y;
    }
  }
}

// The expected steps fit 4 * angle * sin(angle in degrees), rounded: 703 gives -822 and 6 gives 3.
// The start angle of 720 is two full turns, hence the zero.
TEST(Swing, RowStepSettlesFromZeroToZeroOver150Frames) {
  std::vector<int> angles;
  std::vector<int> row_steps;
  std::int16_t angle = driver::kSwingStartAngle;
  do {
    angles.push_back(angle);
    row_steps.push_back(driver::SwingRowStep(angle));
    angle = driver::NextSwingAngle(angle);
  } while (angle > 0);

  // Fatal on a mismatch, because the slices below need at least seven entries.
  ASSERT_EQ(row_steps.size(), 150u);
  EXPECT_EQ(std::vector<int>(angles.begin(), angles.begin() + 7),
            (std::vector<int>{720, 703, 687, 671, 656, 641, 626}));
  EXPECT_EQ(std::vector<int>(angles.end() - 6, angles.end()), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(std::vector<int>(row_steps.begin(), row_steps.begin() + 7),
            (std::vector<int>{0, -822, -1497, -2026, -2358, -2517, -2498}));
  EXPECT_EQ(std::vector<int>(row_steps.end() - 6, row_steps.end()),
            (std::vector<int>{3, 2, 1, 1, 0, 0}));
}

TEST(RotozoomScene, RunsItsFourPhasesAndEndsOnAWhiteDac) {
  pc::Machine machine;
  testing_support::RunIntroPart(machine, [&](driver::SceneContext& ctx,
                                             const driver::MusicControlData&) {
    // Set-up writes the texture into the work buffer, so the buffer has to exist first.
    scene_test::AllocateWorkBuffer(ctx);
    ctx.vga.SetMode13();
    driver::RotozoomSetUp(ctx);

    const std::span<const std::uint8_t> texture = assets::Stored(assets::Block::TextureBlock).bytes;
    std::vector<std::uint8_t> grid(65535);
    machine.memory().ReadBytes(ctx.work_buffer.linear(), grid);
    EXPECT_TRUE(std::equal(grid.begin(), grid.begin() + 64000, texture.begin()));
    // 64000 bytes fill 250 rows of 256; the 1535 bytes read after them keep the zeros of the
    // allocation.
    EXPECT_TRUE(std::all_of(grid.begin() + 64000, grid.end(), [](int b) { return b == 0; }));
    const auto palette = texture.subspan(assets::kTexturePaletteOffset, assets::kPaletteSize);
    const auto dac = scene_test::ReadDac(machine);
    EXPECT_TRUE(std::equal(dac.begin(), dac.end(), palette.begin())) << "TexturePalette loaded";

    scene_test::FrameCounter frames(ctx, machine);
    EXPECT_EQ(frames.Count([&] { driver::SwingPhase(ctx); }), 150);
    std::int16_t col_step = 0;
    // CountFromHere does not wait for a retrace first, since that wait would put an extra frame
    // between two phases.
    EXPECT_EQ(frames.CountFromHere([&] { col_step = driver::ZoomOutPhase(ctx); }), 102);
    EXPECT_EQ(col_step, 8010);
    // 8010 - 4935 = 3075, which is 75 a frame over 41 frames.
    EXPECT_EQ(frames.CountFromHere([&] { col_step = driver::ZoomBackPhase(ctx, col_step); }), 41);
    EXPECT_EQ(col_step, 4935);
    EXPECT_EQ(frames.CountFromHere([&] { driver::ZoomToWhitePhase(ctx, col_step); }), 66);

    const auto white = scene_test::ReadDac(machine);
    EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](int c) { return c == 63; }));
  });
}

TEST(RotozoomScene, WholeSceneTakes359Frames) {
  pc::Machine machine;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData&) {
        scene_test::AllocateWorkBuffer(ctx);
        ctx.vga.SetMode13();
        scene_test::FrameCounter frames(ctx, machine);
        // The count is rounded to whole periods, so set-up and port accesses must add up to less
        // than half a frame.
        EXPECT_EQ(frames.Count([&] { driver::RotozoomScene(ctx); }), 150 + 102 + 41 + 66);
        const auto dac = scene_test::ReadDac(machine);
        EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](int c) { return c == 63; }));
      });
}

}  // namespace
