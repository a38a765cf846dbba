#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/stored_blocks.h"
#include "driver/end_screen.h"
#include "driver/plasma_scene.h"
#include "pc/vga/vga.h"
#include "scenes/scene_machine.h"
#include "support/intro_harness.h"
#include "support/text_pattern.h"
#include "vga/add_layers.h"

namespace {

using assets::Block;

std::string EndScreenBytes() {
  std::string bytes;
  for (std::string_view line : driver::EndScreenText()) bytes.append(line).append("\r\n");
  return bytes;
}

// Where the intro's texture block lies and what the plasma's last frame looks like, found on a
// machine of the same make: loading is deterministic, so the block lands at the same address.
struct Reference {
  std::uint32_t texture_linear = 0;
  std::uint16_t capture_paragraph = 0;
  std::vector<std::uint8_t> last_plasma_frame;
};

Reference MakeReference() {
  Reference ref;
  pc::Machine machine;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData&) {
        ref.texture_linear = ctx.catalogue.Address(Block::TextureBlock).linear();
        ref.capture_paragraph = ctx.catalogue.CaptureParagraph();
        ctx.vga.SetMode13();
        driver::PlasmaState frame_564;
        frame_564.tables = driver::FillOffsetTables();
        frame_564.i = 56;
        frame_564.j = 79;
        const driver::WaveStarts s = driver::FrameWaveStarts(frame_564);
        vga::AddLayers(ctx.face, s.x1, s.y1, s.x2, s.y2, ctx.catalogue.WaveLayer(),
                       ctx.catalogue.MaskLayer());
        ref.last_plasma_frame = scene_test::Screen(machine);
      });
  return ref;
}

// One whole run of the intro, shared by the checks on what it leaves behind.
class WholeIntro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference_ = new Reference(MakeReference());
    machine_ = new pc::Machine;
    run_ = new testing_support::IntroRun(testing_support::RunIntroPart(*machine_, nullptr));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete machine_;
    delete reference_;
  }
  std::span<const std::uint8_t> TextureBlockNow() const {
    return machine_->memory().Ram(reference_->texture_linear, assets::kTextureBlockSize);
  }

  static Reference* reference_;
  static pc::Machine* machine_;
  static testing_support::IntroRun* run_;
};
Reference* WholeIntro::reference_ = nullptr;
pc::Machine* WholeIntro::machine_ = nullptr;
testing_support::IntroRun* WholeIntro::run_ = nullptr;

TEST_F(WholeIntro, WritesTheFifteenEndScreenLinesAndExits0) {
  EXPECT_EQ(run_->exit_code, 0);
  EXPECT_EQ(run_->standard_output, EndScreenBytes());
}

TEST(EndScreen, LinesKeepTheirShape) {
  const auto& lines = driver::EndScreenText();
  EXPECT_EQ(lines[0].size(), 79u);
  EXPECT_EQ(lines[2].size(), 58u);
  EXPECT_EQ(lines[2].back(), ':');
  for (int n = 4; n < 8; ++n) {
    ASSERT_GT(lines[n].size(), 28u) << "line " << n + 1;
    EXPECT_NE(lines[n][28], ' ') << "line " << n + 1 << " second column starts at 29";
    EXPECT_EQ(lines[n][27], ' ') << "line " << n + 1;
  }
  EXPECT_EQ(lines[7].substr(0, 6), "Tel.: ");
  EXPECT_EQ(lines[7].substr(28, 6), "Tel.: ");
  EXPECT_EQ(lines[8].size(), 21u);
  EXPECT_EQ(lines[10].size(), 44u);
  EXPECT_EQ(lines[13], "N O  illegal stuff,  N O  LAMERS !");
  for (int n : {1, 3, 9, 11, 12, 14}) EXPECT_TRUE(lines[n].empty()) << "line " << n + 1;
}

// The capture keeps the last plasma frame, and the palette behind it is left alone.
TEST_F(WholeIntro, CaptureHoldsTheLastPlasmaFrameInsideTheTextureBlock) {
  const std::span<const std::uint8_t> now = TextureBlockNow();
  const std::span<const std::uint8_t> stored = assets::Stored(Block::TextureBlock).bytes;
  EXPECT_TRUE(std::ranges::equal(now.subspan(16, 64000), reference_->last_plasma_frame));
  EXPECT_TRUE(std::ranges::equal(now.first(16), stored.first(16)));
  EXPECT_TRUE(std::ranges::equal(now.subspan(64016), stored.subspan(64016)))
      << "TexturePalette and the bytes before it must stay as stored";
  EXPECT_EQ(reference_->capture_paragraph * 16u, reference_->texture_linear + 16);
}

// Records whether any displayed frame was a graphics mode.
struct ModeWatch : pc::FrameSink {
  int frames = 0;
  int graphics_frames = 0;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t>) override {
    ++frames;
    graphics_frames += record.graphics;
  }
};

// The image loads from 440 KB of conventional memory on; the work buffer fits from 504 KB.
TEST(TooLittleMemory, EndsWithRuntimeError203BeforeLeavingTextMode) {
  pc::Machine machine(pc::MachineConfig{.conventional_kb = 470});
  ModeWatch watch;
  machine.vga().AttachFrameSink(&watch);
  const testing_support::IntroRun run = testing_support::RunIntroPart(machine, nullptr);
  machine.RunFor(100'000'000);
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_TRUE(testing_support::TextPattern::FullMatch(
      run.standard_output, "Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))
      << run.standard_output;
  EXPECT_GT(watch.frames, 0);
  EXPECT_EQ(watch.graphics_frames, 0);
}

}  // namespace
