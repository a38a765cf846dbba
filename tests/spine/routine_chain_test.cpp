// The chain of the intro's routines when the program is left early: in the page's build the
// intro's own code cleans nothing up as an exception passes, so routines below Main never say
// they returned; what the sound system does as Main takes it down must still be Main's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/music_control.h"
#include "pc/program_face.h"
#include "support/intro_harness.h"

namespace {

// The chain, outermost first, at every write to the timer's mode port.
class TimerWrites : public pc::IoTraceSink {
 public:
  explicit TimerWrites(const pc::ProgramPlaces& places) : places_(places) {}
  void Access(pc::Nanos, pc::IoDirection dir, int, std::uint16_t port, std::uint16_t) override {
    if (dir != pc::IoDirection::kOut || port != 0x43) return;
    std::string chain;
    for (const pc::RoutineFrame* r = places_.routine(); r; r = r->caller) {
      chain = std::string(r->name) + (chain.empty() ? "" : " > ") + chain;
    }
    chains.push_back(chain);
  }
  std::vector<std::string> chains;

 private:
  const pc::ProgramPlaces& places_;
};

TEST(RoutineChain, LeftEarlyTheSoundSystemsTeardownIsMainsAgain) {
  pc::Machine machine;
  TimerWrites writes(machine.places());
  machine.SetIoTrace(&writes);
  // Named and never left, as a routine the unwinding passed without cleaning up.
  std::optional<pc::Routine> unwound;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
        driver::StartMusic(ctx, music);
        unwound.emplace(ctx.face, "LeftWithoutReturning");
        writes.chains.clear();
        ctx.runtime.Halt(0);
      });
  machine.SetIoTrace(nullptr);
  ASSERT_FALSE(writes.chains.empty()) << "the song's timer goes back to the BIOS's rate";
  for (const std::string& chain : writes.chains) {
    EXPECT_TRUE(chain.starts_with("Main > SoundStop > ")) << chain;
  }
}

}  // namespace
