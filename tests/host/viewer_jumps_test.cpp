// Where the viewer's jumps land, on the intro itself, with a presentation clock the test moves:
// Page Up goes back to the start of the scene on screen, or to the one before it in the scene's
// first two seconds; Home goes back to power-on; keys typed before a jump's landing are typed
// again, the ones after it are not.
#include <gtest/gtest.h>

#include <optional>

#include "driver/intro.h"
#include "host/core/viewer.h"
#include "host/window/thread_context.h"

namespace {

class ManualClock : public host::Presentation {
 public:
  pc::Nanos Now() override { return now_; }
  void Rebase(pc::Nanos t) override { now_ = t; }
  void SetPaused(bool) override {}
  void Step(pc::Nanos by) override { now_ += by; }
  void MoveTo(pc::Nanos t) { now_ = t; }

 private:
  pc::Nanos now_ = 0;
};

// Takes what a front end would: the frames of each run, and where each run began.
class Watcher : public host::ViewerFrontEnd, public pc::FrameSink {
 public:
  void Connect(host::Run& run) override {
    run.frames().Add(this);
    first_frame_.reset();
  }
  void Dropped() override {}
  void FrameBegins(std::uint64_t number, pc::Nanos time) override {
    if (!first_frame_) first_frame_ = number;
    last_ = {number, time};
  }
  bool WantsPixels(std::uint64_t) const override { return false; }
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}

  std::optional<std::uint64_t> first_frame() const { return first_frame_; }
  host::ShownPosition last() const { return last_; }

 private:
  std::optional<std::uint64_t> first_frame_;
  host::ShownPosition last_;
};

struct Scene {
  std::uint64_t first_frame;
  pc::Nanos start;
};

Scene Find(host::Viewer& viewer, std::string_view name) {
  for (const auto& s : viewer.run().scenes().scenes()) {
    if (s.name == name) return {s.first_frame, s.start_time};
  }
  ADD_FAILURE() << name << " not reached";
  return {};
}

TEST(ViewerJumps, PageUpGoesToTheSceneStartOrTheOneBeforeInItsFirstTwoSeconds) {
  host::StopSwitch stop;
  ManualClock clock;
  Watcher watcher;
  host::RunSettings settings;
  settings.machine.gus_base = std::nullopt;  // no sound needed to find the scenes
  host::Viewer viewer(
      settings, [] { return std::make_unique<intro::Intro>(); }, &host::ThreadContext::Make, stop,
      clock, nullptr, watcher);
  const auto play_to = [&](pc::Nanos t) {
    while (clock.Now() < t) {
      clock.MoveTo(std::min(t, clock.Now() + 50'000'000));
      viewer.Advance();
    }
  };
  // A jump runs unseen to its landing a slice at a time, as a front end's loop calls it.
  const auto land = [&] {
    for (int slice = 0; slice < 100 && !viewer.run().started(); ++slice) viewer.Advance();
  };
  play_to(13 * pc::kNanosPerSecond);  // into the plasma, which begins near 5.2 s
  const Scene rotozoom = Find(viewer, "rotozoom");
  const Scene plasma = Find(viewer, "plasma");
  ASSERT_GT(clock.Now(), plasma.start + 3 * pc::kNanosPerSecond);
  viewer.TypeKey({0x1E, 'a'});  // typed after the plasma began: not typed again by the jump
  play_to(clock.Now() + 100'000'000);

  viewer.Command(host::ViewerCommand::kPreviousScene, watcher.last());
  land();
  EXPECT_EQ(watcher.first_frame(), plasma.first_frame) << "more than 2 s in: this scene's start";
  EXPECT_EQ(clock.Now(), plasma.start) << "the clock goes on from the landing";
  EXPECT_TRUE(viewer.run().typed_keys().empty()) << "the key came after the landing";

  play_to(plasma.start + pc::kNanosPerSecond);
  viewer.Command(host::ViewerCommand::kPreviousScene, watcher.last());
  land();
  EXPECT_EQ(watcher.first_frame(), rotozoom.first_frame) << "within 2 s: the scene before";

  play_to(rotozoom.start + 500'000'000);
  viewer.Command(host::ViewerCommand::kPowerOn, watcher.last());
  land();
  EXPECT_EQ(watcher.first_frame(), 0u);
  EXPECT_EQ(viewer.jumps(), 3u);
}

// A point on a timeline: the run lands on that very frame, with the keys typed before it.
TEST(ViewerJumps, AJumpToAFrameLandsOnItWithTheKeysTypedBeforeIt) {
  host::StopSwitch stop;
  ManualClock clock;
  Watcher watcher;
  host::RunSettings settings;
  settings.machine.gus_base = std::nullopt;
  host::Viewer viewer(
      settings, [] { return std::make_unique<intro::Intro>(); }, &host::ThreadContext::Make, stop,
      clock, nullptr, watcher);
  const auto land = [&] {
    for (int slice = 0; slice < 100 && !viewer.run().started(); ++slice) viewer.Advance();
  };
  while (clock.Now() < 3 * pc::kNanosPerSecond) {
    clock.MoveTo(clock.Now() + 50'000'000);
    viewer.Advance();
  }
  viewer.TypeKey({0x1E, 'a'});
  clock.MoveTo(clock.Now() + 50'000'000);
  viewer.Advance();
  ASSERT_EQ(viewer.run().typed_keys().size(), 1u);
  const pc::Nanos typed_at = viewer.run().typed_keys()[0].time;
  constexpr pc::Nanos kFrameNs = 14'268'123;
  const auto frame_after_key = static_cast<std::uint64_t>(typed_at / kFrameNs + 2);

  struct Case {
    std::uint64_t frame;
    std::size_t keys_typed_again;
  };
  // In this order: a jump back before the key leaves it out of every run after it.
  for (const Case c : {Case{frame_after_key, 1}, Case{1000, 1}, Case{frame_after_key - 10, 0},
                       Case{1000, 0}, Case{0, 0}}) {
    viewer.JumpToFrame(c.frame);
    land();
    EXPECT_EQ(watcher.first_frame(), c.frame);
    EXPECT_EQ(viewer.run().typed_keys().size(), c.keys_typed_again) << "to frame " << c.frame;
  }
}

}  // namespace
