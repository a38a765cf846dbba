// The sound service interrupt: dispatch on BL alone, every register back as it came, results
// only where ES:DX points.
#include <gtest/gtest.h>

#include <vector>

#include "sound_rig.h"

namespace {

using sound_test::Gf1Writes;
using sound_test::RegWrite;
using sound_test::SoundRig;

// A copy of all conventional memory, so that a comparison before and after a call catches a stray
// write anywhere in it.
std::vector<std::uint8_t> Conventional(pc::Machine& m) {
  std::vector<std::uint8_t> bytes(m.memory().conventional_bytes());
  m.memory().ReadBytes(0, bytes);
  return bytes;
}

// The general registers get values that differ from each other, so a lost or swapped one shows,
// and carry is set so that a handler clearing it is caught too. ES:DX points 64 bytes into the
// zeroed handler block, clear of the code addresses and of the name at 16.
pc::Regs CallerRegs(SoundRig& rig, std::uint8_t bh, std::uint8_t bl) {
  pc::Regs r;
  r.ax = 0x1357;
  r.bx = static_cast<std::uint16_t>(bh << 8 | bl);
  r.cx = 0x2468;
  r.si = 0x0A0B;
  r.di = 0x0C0D;
  r.bp = 0x0E0F;
  r.ds = 0x1234;
  r.es = rig.handlers.service.segment;
  r.dx = 64;
  r.flags = 0x0202 | pc::kCarryFlag;
  return r;
}

// A module is loaded first so that there is state to disturb. Nothing may change: no port access,
// no register, no byte of memory, and no time on the clock.
TEST(SoundService, ReservedAndUnknownCodesDoNothingAtAll) {
  for (std::uint8_t code : {0, 5, 6, 7, 8, 11, 0xFF}) {
    SoundRig rig;
    rig.Load();
    const auto memory_before = Conventional(rig.machine);
    const pc::Nanos time_before = rig.machine.clock().now();
    pc::Regs regs = CallerRegs(rig, 0x05, code);
    const pc::Regs sent = regs;
    const auto trace = rig.Trace([&] { rig.machine.Int86(sound::kServiceVector, regs); });
    EXPECT_TRUE(trace.empty()) << int{code};
    EXPECT_EQ(regs, sent) << int{code};
    EXPECT_EQ(Conventional(rig.machine), memory_before) << int{code};
    EXPECT_EQ(rig.machine.clock().now(), time_before) << int{code};
  }
}

TEST(SoundService, EveryFunctionReturnsTheRegistersAsTheyCame) {
  SoundRig rig;
  rig.Install();
  // In the order a client must keep; BH never matters.
  for (std::uint8_t code : {10, 1, 1, 2, 4, 9, 3}) {
    // Fresh registers for each code keep damage done by one call from being passed on to the next.
    pc::Regs regs = CallerRegs(rig, 0xA5, code);
    const pc::Regs sent = regs;
    rig.machine.Int86(sound::kServiceVector, regs);
    EXPECT_EQ(regs, sent) << int{code};
  }
}

TEST(SoundService, InstallCheckWritesExactly1234) {
  SoundRig rig;
  rig.Install();
  // The expected picture is the memory before the call with two bytes changed: 1234 is 04D2h,
  // stored low byte first.
  auto expected = Conventional(rig.machine);
  const std::uint32_t at = rig.handlers.service.linear() + 64;
  expected[at] = 0xD2;
  expected[at + 1] = 0x04;
  pc::Regs regs = CallerRegs(rig, 0, sound::kSoundInstallCheck);
  rig.machine.Int86(sound::kServiceVector, regs);
  EXPECT_EQ(Conventional(rig.machine), expected);
}

// The reset: GF1 held and released, DMA, timers and sampling off, 14 voices, then every voice and
// its ramp stopped before the card runs again.
std::vector<RegWrite> ResetWrites() {
  // The voice number in each entry is whichever was selected last. The first writes are therefore
  // listed under 0, where the trace reader starts, and the final one under 31, left selected by
  // the loop.
  std::vector<RegWrite> w = {{0, 0x4C, 0, false}, {0, 0x4C, 1, false}, {0, 0x41, 0, false},
                             {0, 0x45, 0, false}, {0, 0x49, 0, false}, {0, 0x0E, 0xCE, false}};
  // All 32 voices are stopped, not just those in use.
  for (std::uint8_t v = 0; v < 32; ++v) {
    w.push_back({v, 0x00, 3, false});
    w.push_back({v, 0x0D, 3, false});
  }
  w.push_back({31, 0x4C, 7, false});
  return w;
}

struct DetectRun {
  std::uint16_t result;
  std::vector<sound_test::Access> after_probe;
};

// The result word is set to 1111 beforehand, so an answer of 0 or 1 must have been written by the
// service. The trace is cut after the probe, which leaves the reset to be compared by itself.
DetectRun Detect(SoundRig& rig) {
  pc::Regs regs = CallerRegs(rig, 0, sound::kSoundDetect);
  rig.machine.memory().Write16(regs.es_dx(), 1111);
  auto trace = rig.Trace([&] { rig.machine.Int86(sound::kServiceVector, regs); });
  // The probe ends with the read-back of its test byte.
  auto last_probe = trace.begin();
  // The search runs on to the last match, because the probe may try several addresses. The mask
  // drops the digit that differs between card bases, so 347h and 367h both match.
  for (auto it = trace.begin(); it != trace.end(); ++it) {
    if (it->dir == pc::IoDirection::kIn && (it->port & 0xF0F) == 0x307) last_probe = it;
  }
  return {rig.machine.memory().Read16(regs.es_dx()), {last_probe + 1, trace.end()}};
}

// Without a card the driver falls back on base 240h and the reset is still sent there. Detection
// runs twice to show that the first failure doesn't alter the second answer.
TEST(SoundService, DetectWithoutACardAnswersOneAndStillResetsAt240h) {
  SoundRig rig(sound_test::EmbeddedModule(), {.gus_base = std::nullopt});
  rig.Install();
  // All the fields are filled in so that the last check can tell those that the reset clears from
  // those it keeps.
  rig.sound.song().ChannelVoices[4] = {
      .Start = 9, .End = 99, .LoopStart = 19, .Volume = 40, .Frequency = 4000, .Effect = 1};
  for (int call = 0; call < 2; ++call) {
    const DetectRun run = Detect(rig);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(Gf1Writes(run.after_probe, 0x240), ResetWrites());
    for (const auto& a : run.after_probe) {
      const bool reset_port =
          a.port == 0x246 || (a.port >= 0x342 && a.port <= 0x345) || a.port == 0x300;
      EXPECT_TRUE(reset_port) << std::hex << a.port;
    }
  }
  // Addresses and volume cleared; the rest of the record stays.
  EXPECT_EQ(rig.sound.song().ChannelVoices[4],
            (sound::VoiceRecord{.Frequency = 4000, .Effect = 1}));
}

// Needs the card model to answer the probe.
TEST(SoundService, DetectWithACardAnswersZeroTwiceAndResetsItsPorts) {
  // With the card at 260h, a reset sent to 240h would decode to no writes at all and fail the
  // comparison.
  SoundRig rig(sound_test::EmbeddedModule(), {.gus_base = 0x260});
  rig.Install();
  for (int call = 0; call < 2; ++call) {
    const DetectRun run = Detect(rig);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(Gf1Writes(run.after_probe, 0x260), ResetWrites());
  }
  EXPECT_EQ(rig.sound.gus().ports(), sound::GusPorts::FromBase(0x260));
}

TEST(SoundService, ReleaseStopsEveryVoiceAndFreesThePatternBlocks) {
  SoundRig rig;
  // Taken after the rig has placed its module in DOS memory but before the load, so the figure
  // returns just when everything the load took has been freed.
  const std::uint16_t free_before = rig.machine.dos().LargestFree();
  rig.Load();
  pc::Regs regs = CallerRegs(rig, 0, sound::kSoundRelease);
  const auto trace = rig.Trace([&] { rig.machine.Int86(sound::kServiceVector, regs); });
  std::vector<RegWrite> stops;
  // Release writes the voice control register alone; unlike the reset, it leaves the ramps as they
  // are.
  for (std::uint8_t v = 0; v < 32; ++v) stops.push_back({v, 0x00, 3, false});
  EXPECT_EQ(Gf1Writes(trace), stops);
  EXPECT_EQ(rig.machine.dos().LargestFree(), free_before);
  // A second release has nothing left to give back.
  rig.machine.Int86(sound::kServiceVector, regs);
  EXPECT_EQ(rig.machine.dos().LargestFree(), free_before);
}

TEST(SoundService, TheServiceVectorGoesBackWhenTheProgramEnds) {
  SoundRig rig;
  const pc::FarPtr before = rig.machine.cpu().Vector(sound::kServiceVector);
  rig.Install();
  EXPECT_EQ(rig.machine.cpu().Vector(sound::kServiceVector), rig.handlers.service);
  // Halt leaves by throwing, and the vector has to be restored by the time the exception arrives
  // here.
  EXPECT_THROW(rig.runtime.Halt(0), pc::ProgramExit);
  EXPECT_EQ(rig.machine.cpu().Vector(sound::kServiceVector), before);
}

}  // namespace
