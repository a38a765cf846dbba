// The song and the scroll in lockstep: while the text scrolls, the scene plays one row per
// character step and the timer plays none; before and after, the timer drives the song.
#include <gtest/gtest.h>

#include <vector>

#include "driver/main_sequence.h"
#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

struct Sample {
  bool timer_hooked;
  std::uint32_t song_position;  // where the sequencer stands: a new value for every row played
};

class SongWatch : public pc::FrameSink {
 public:
  explicit SongWatch(pc::Machine& m) : m_(m) {}
  void FrameBegins(std::uint64_t, pc::Nanos) override {
    if (song_ == nullptr) return;
    samples.push_back({m_.cpu().Vector(8) != pc::Bios::kTimerHandler,
                       static_cast<std::uint32_t>((song_->Position + 1) * 64 + song_->Row)});
  }
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}
  void Watch(const sound::SongState* song) { song_ = song; }

  std::vector<Sample> samples;

 private:
  pc::Machine& m_;
  const sound::SongState* song_ = nullptr;
};

TEST(MusicLockstep, TheScrollStepsOneRowPerCharacterAndTheTimerDrivesTheRest) {
  pc::Machine machine;
  SongWatch watch(machine);
  machine.vga().AttachFrameSink(&watch);
  const auto run = testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
        watch.Watch(&ctx.sound.song());
        driver::MainSequence(ctx, music);
      });
  ASSERT_EQ(run.exit_code, 0);

  const auto& s = watch.samples;
  const auto changed = [&](std::size_t i) { return s[i].song_position != s[i - 1].song_position; };
  std::size_t i = 1;
  while (i < s.size() && !s[i].timer_hooked) ++i;  // until StartMusic hooks the timer
  const std::size_t hooked_from = i;
  while (i < s.size() && s[i].timer_hooked) ++i;
  const std::size_t scroll_from = i;
  while (i < s.size() && !s[i].timer_hooked) ++i;
  const std::size_t scroll_to = i;
  ASSERT_LT(scroll_to, s.size()) << "the timer drives the song again after the scroll";

  // On the timer: 53 ticks a second, 6 ticks a row, 70.086 frames a second.
  const double rows_per_frame = 53.0 / 6 / 70.086;
  int timer_rows = 0;
  for (std::size_t k = hooked_from + 1; k < scroll_from; ++k) timer_rows += changed(k);
  EXPECT_NEAR(timer_rows, (scroll_from - hooked_from) * rows_per_frame, 3);

  // During the scroll: a full text is 1515 character steps, each one row, eight frames apart.
  std::vector<std::size_t> steps;
  for (std::size_t k = scroll_from; k < scroll_to; ++k) {
    if (changed(k)) steps.push_back(k);
  }
  ASSERT_EQ(steps.size(), 1515u);
  for (std::size_t n = 1; n < steps.size(); ++n) ASSERT_EQ(steps[n] - steps[n - 1], 8u) << n;

  int rows_after = 0;
  for (std::size_t k = scroll_to + 1; k < s.size(); ++k) rows_after += changed(k);
  EXPECT_NEAR(rows_after, (s.size() - scroll_to - 1) * rows_per_frame, 3);
  EXPECT_GT(rows_after, 10);
}

}  // namespace
