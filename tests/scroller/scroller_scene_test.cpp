// The scroller scene frame by frame, read back from its register traffic: the phases and their
// lengths, the display start of every scroll frame, where every character goes, and the keys.
#include "driver/scroller_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>

#include "assets/stored_blocks.h"
#include "scene_log.h"
#include "support/intro_harness.h"
#include "vga/glyphs.h"

namespace {

using scroller_test::Probe;
using scroller_test::RegisterBench;
using scroller_test::SceneLog;

constexpr int kScrollFramesFullText = 1515 * 8;

constexpr pc::FarPtr kBiosSpy{0x3000, 0};

struct SceneRun {
  explicit SceneRun(const std::function<void(SceneRun&)>& before = {}) {
    // What the video BIOS does on the scene's behalf is its own business.
    const pc::FarPtr bios = machine.cpu().Vector(0x10);
    machine.cpu().Register(kBiosSpy, [this, bios](pc::Regs& r) {
      probe.muted = true;
      machine.cpu().Call(bios, r);
      probe.muted = false;
    });
    machine.cpu().SetVector(0x10, kBiosSpy);
    if (before) before(*this);
    testing_support::RunIntroPart(machine,
                                  [](driver::SceneContext& ctx, const driver::MusicControlData&) {
                                    driver::ScrollerScene(ctx);
                                  });
    log = scroller_test::DecodeScene(probe.events);
    probe.events = {};
  }
  bool KeyWaiting() { return machine.bios().KeyWaiting(); }
  // The display starts of the scroll loop: all but the set-up's first and the closing's last.
  std::span<const scroller_test::DisplayStart> ScrollStarts() const {
    return std::span(log.starts).subspan(1, log.starts.size() - 2);
  }

  pc::Machine machine;
  RegisterBench regs{machine};
  Probe probe{machine};
  SceneLog log;
};

std::span<const std::uint8_t> Text() {
  return assets::Stored(assets::Block::ScrollText).bytes;
}

// The 256 window offsets a glyph copy writes to, for a destination in layout pixels.
std::vector<std::uint32_t> GlyphWrites(std::uint32_t x, std::uint32_t y) {
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < 32; ++i) {
    for (std::uint32_t j = 0; j < 8; ++j) offsets.push_back(((y + i) * 160 + x / 4 + j) & 0xFFFF);
  }
  return offsets;
}

std::vector<std::uint32_t> Concat(std::vector<std::uint32_t> a,
                                  const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FullScroll : public testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = std::make_unique<SceneRun>(); }
  static void TearDownTestSuite() { run_.reset(); }
  static const SceneLog& log() { return run_->log; }
  static std::unique_ptr<SceneRun> run_;
};
std::unique_ptr<SceneRun> FullScroll::run_;

TEST_F(FullScroll, PhasesFollowOneAnotherFrameByFrame) {
  const SceneLog& l = log();
  ASSERT_EQ(l.starts.size(), kScrollFramesFullText + 2u);
  const std::uint64_t shown = l.starts.front().frame;
  EXPECT_EQ(l.starts.front().start, 200 * 160);

  // Two frames to show the empty text row, then the logo rises one row a frame.
  ASSERT_EQ(l.split_compares.size(), 170u + 31u + 1u);
  for (int line = 0; line < 170; ++line) {
    EXPECT_EQ(l.split_compares[line].frame, shown + 2 + line) << line;
    EXPECT_EQ(l.split_compares[line].value, (400 - 2 * line) & 0xFF) << line;
  }
  const std::uint64_t opened = l.split_compares[169].frame;

  const auto scroll = run_->ScrollStarts();
  EXPECT_EQ(scroll.front().frame, opened + 1);
  EXPECT_EQ(scroll.back().frame, opened + kScrollFramesFullText);

  for (int k = 0; k < 31; ++k) {
    const auto& split = l.split_compares[170 + k];
    EXPECT_EQ(split.frame, opened + kScrollFramesFullText + 1 + k);
    EXPECT_EQ(split.value, (400 - 2 * (170 + k)) & 0xFF);
  }
  const std::uint64_t reset = opened + kScrollFramesFullText + 32;
  EXPECT_EQ(l.starts.back().frame, reset);
  EXPECT_EQ(l.starts.back().start, 0);
  EXPECT_EQ(l.starts.back().pan, 0);
  EXPECT_EQ(l.split_compares.back().frame, reset);
  EXPECT_EQ(l.split_compares.back().value, 0x90);

  ASSERT_EQ(l.max_scan_lines.size(), 32u);
  for (int v = 1; v <= 31; ++v) {
    EXPECT_EQ(l.max_scan_lines[v - 1].frame, reset + v);
    EXPECT_EQ(l.max_scan_lines[v - 1].value, v);
  }
  // The first load is the logo's palette in the dark set-up; then one fade step a frame.
  ASSERT_EQ(l.palettes.size(), 65u);
  const auto logo = assets::Stored(assets::Block::LogoBlock).bytes.subspan(64000, 768);
  EXPECT_TRUE(std::ranges::equal(l.palettes.front().bytes, logo));
  EXPECT_LT(l.palettes.front().frame, shown);
  // The fade starts from what the DAC gives back and lowers every component by one a frame.
  for (int step = 1; step <= 64; ++step) {
    EXPECT_EQ(l.palettes[step].frame, reset + 31 + step);
    std::vector<std::uint8_t> expected;
    for (std::uint8_t c : logo)
      expected.push_back(static_cast<std::uint8_t>(std::max(c - step, 0)));
    EXPECT_EQ(l.palettes[step].bytes, expected) << "fade step " << step;
  }
  EXPECT_TRUE(std::ranges::all_of(l.palettes.back().bytes, [](std::uint8_t c) { return c == 0; }));
  EXPECT_EQ(l.max_scan_lines.back().frame, reset + 31 + 64);
  EXPECT_EQ(l.max_scan_lines.back().value, 1);
}

TEST_F(FullScroll, WindowMovesFourPixelsEveryFrameAndChangesRowEvery320) {
  const auto scroll = run_->ScrollStarts();
  for (std::size_t k = 0; k < scroll.size(); ++k) {
    const std::uint32_t x = (k % 80 + 1) * 4;
    const std::uint32_t row = (k / 80) % 2 == 0 ? 200 : 250;
    ASSERT_EQ(scroll[k].start, row * 160 + x / 4) << "scroll frame " << k + 1;
    ASSERT_EQ(scroll[k].pan, 0) << "scroll frame " << k + 1;
    ASSERT_EQ(scroll[k].frame, scroll.front().frame + k);
  }
}

TEST_F(FullScroll, EveryEighthFrameDrawsTheNextCharacterIntoBothRows) {
  const auto scroll = run_->ScrollStarts();
  const auto& copies = log().copies;
  ASSERT_EQ(copies.size(), 1515u);
  for (std::size_t n = 0; n < copies.size(); ++n) {
    const std::size_t k = 8 * n + 7;  // the step's scroll frame, counted from 0
    ASSERT_EQ(copies[n].frame, scroll[k].frame) << "step " << n + 1;
    const std::uint32_t x = (k % 80 + 1) * 4;
    const bool upper = (k / 80) % 2 == 0;
    const std::vector<std::uint32_t> expected =
        vga::FindGlyph(Text()[n])
            ? Concat(GlyphWrites(x + 320, upper ? 200 : 250), GlyphWrites(x, upper ? 250 : 200))
            : std::vector<std::uint32_t>{};
    ASSERT_EQ(copies[n].writes, expected) << "step " << n + 1;
  }
  // The cases the ring relies on, spelled out: the first step on the 8th frame, and the 80th
  // frame's copy at column 640 landing one row lower, before row 250 takes over at x = 4.
  EXPECT_EQ(scroll[7].start, 200 * 160 + 8);
  EXPECT_EQ(copies[0].writes, Concat(GlyphWrites(352, 200), GlyphWrites(32, 250)));
  EXPECT_EQ(copies[9].writes, Concat(GlyphWrites(0, 201), GlyphWrites(320, 250)));
  EXPECT_EQ(scroll[80].start, 250 * 160 + 1);
  EXPECT_EQ(Text()[1513], 0x1A);
  EXPECT_TRUE(copies.back().writes.empty());
}

TEST(ScrollerKeys, KeyWaitingBeforeTheSceneEndsTheScrollAfterOneFrame) {
  SceneRun run([](SceneRun& r) {
    for (int i = 0; i < 3; ++i) r.machine.bios().PushKey(0x39, ' ');
  });
  EXPECT_EQ(run.ScrollStarts().size(), 1u);
  EXPECT_TRUE(run.log.copies.empty());
  EXPECT_FALSE(run.KeyWaiting());
  EXPECT_EQ(run.log.max_scan_lines.size(), 32u) << "the closing still runs in full";
}

TEST(ScrollerKeys, KeysTypedDuringTheScrollEndItAfterThatFrameAndAreDiscarded) {
  SceneRun run([](SceneRun& r) {
    int starts = 0;
    r.probe.on_access = [&r, starts](const scroller_test::Event& e) mutable {
      const bool start_low = e.kind == scroller_test::Event::kOut && e.address == 0x3D4 &&
                             e.width == 16 && (e.value & 0xFF) == 0x0D;
      // The set-up's display start, then the scroll's 100th.
      if (start_low && ++starts == 101) {
        r.machine.bios().PushKey(0x1E, 'a');
        r.machine.bios().PushKey(0x1C, '\r');
      }
    };
  });
  EXPECT_EQ(run.ScrollStarts().size(), 100u);
  EXPECT_EQ(run.log.copies.size(), 12u);
  EXPECT_FALSE(run.KeyWaiting());
}

}  // namespace
