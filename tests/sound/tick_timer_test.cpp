// The song clock and the tick timer: tempo to timer rate, hooking and unhooking vector 8, the
// slides' per-tick arithmetic, where the first row falls, and a slide as the card hears it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_rig.h"

namespace {

using sound_test::SoundRig;

// Timer port writes, with whether interrupts were masked at each.
class TimerWatch : public pc::IoTraceSink {
 public:
  explicit TimerWatch(pc::Machine& m) : m_(m) {}
  void Access(pc::Nanos, pc::IoDirection dir, int, std::uint16_t port,
              std::uint16_t value) override {
    if (dir != pc::IoDirection::kOut || (port != 0x40 && port != 0x43)) return;
    writes.push_back(static_cast<std::uint8_t>(value));
    all_masked = all_masked && !m_.cpu().interrupts_enabled();
  }
  std::vector<std::uint8_t> writes;
  bool all_masked = true;

 private:
  pc::Machine& m_;
};

std::vector<std::uint8_t> TimerWrites(SoundRig& rig, const std::function<void()>& action) {
  TimerWatch watch(rig.machine);
  rig.machine.SetIoTrace(&watch);
  action();
  rig.machine.SetIoTrace(nullptr);
  EXPECT_TRUE(watch.all_masked);
  EXPECT_TRUE(rig.machine.cpu().interrupts_enabled());
  return watch.writes;
}

TEST(SongClock, TempoBecomesTickRateAndTimerDivisor) {
  struct Case {
    std::uint16_t tempo;
    std::uint16_t tick_rate;
    std::vector<std::uint8_t> writes;
  };
  const std::vector<Case> cases = {
      {133, 53, {0x36, 0xF0, 0x57}},  // 22512
      {125, 50, {0x36, 0x37, 0x5D}},  // 23863
      {47, 19, {0x36, 0x4E, 0xF5}},   // 62798, the slowest rate that fits 16 bits
      {46, 18, {0x36, 0x00, 0x00}},   // too slow: the counter's slowest, 65536
      {1, 0, {0x36, 0x00, 0x00}},     // no rate at all: also the slowest
  };
  for (const Case& c : cases) {
    SoundRig rig;
    const auto writes =
        TimerWrites(rig, [&] { sound::SetTempo(rig.machine.face(), rig.sound.song(), c.tempo); });
    EXPECT_EQ(rig.sound.song().TickRate, c.tick_rate) << c.tempo;
    EXPECT_EQ(writes, c.writes) << c.tempo;
  }
}

TEST(TickTimer, StartProgramsTheSongRateAndStopTheStandardRate) {
  struct Case {
    bool loaded;
    std::vector<std::uint8_t> start_writes;
  };
  for (const Case& c : {Case{false, {0x36, 0x37, 0x5D}}, Case{true, {0x36, 0xF0, 0x57}}}) {
    SoundRig rig;
    if (c.loaded) rig.Load();
    const pc::FarPtr bios_timer = rig.machine.cpu().Vector(8);
    EXPECT_EQ(TimerWrites(rig, [&] { rig.sound.SoundStart(); }), c.start_writes);
    EXPECT_EQ(rig.machine.cpu().Vector(8), rig.handlers.tick);
    EXPECT_EQ(TimerWrites(rig, [&] { rig.sound.SoundStop(); }),
              (std::vector<std::uint8_t>{0x36, 0x00, 0x00}));
    EXPECT_EQ(rig.machine.cpu().Vector(8), bios_timer);
  }
}

TEST(TickTimer, OutOfTurnCallsNeverLeaveVector8WithoutAHandler) {
  SoundRig rig;
  const pc::FarPtr bios_timer = rig.machine.cpu().Vector(8);
  rig.sound.SoundStop();
  EXPECT_EQ(rig.machine.cpu().Vector(8), bios_timer);
  rig.sound.SoundStart();
  rig.sound.SoundStart();
  rig.sound.SoundStop();
  EXPECT_EQ(rig.machine.cpu().Vector(8), bios_timer);

  pc::Machine machine;
  pc::Runtime runtime(machine);
  {
    sound::SoundSystem sound(machine.face(), runtime, rig.module_blocks,
                             {pc::FarPtr{0x9000, 0}, pc::FarPtr{0x9000, 1}});
    sound.SoundStart();
  }
  EXPECT_EQ(machine.cpu().Vector(8), bios_timer);
  EXPECT_EQ(machine.pit().divisor(), 65536u);
}

TEST(TickTimer, SlidesMoveTheFrequencyByStepAndCarriedHundredths) {
  struct Case {
    std::uint8_t effect;
    std::uint16_t fraction;
    std::vector<int> deltas;  // frequency change on each tick, in units of one
  };
  const std::vector<Case> cases = {
      // Accumulator 50, 100, 150 -> carry, 100, 150 -> carry, ...: exactly 100 does not carry.
      {1, 50, {5, 5, 6, 5, 6, 5, 6}},
      // -30 -> 70 (carry), 40, 10, -20 -> 80 (carry), 50, 20, -10 -> 90 (carry).
      {2, 30, {-6, -5, -5, -6, -5, -5, -6}},
      {12, 50, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SoundRig rig;
    sound::SongState& song = rig.sound.song();
    song.Speed = 100;  // no row in between
    song.ChannelVoices[3] = {.Frequency = 20000, .Effect = c.effect};
    song.SlideStep[3] = 5;
    song.SlideFraction[3] = c.fraction;
    std::vector<int> deltas;
    std::vector<std::uint16_t> written;
    for (std::size_t t = 0; t < c.deltas.size(); ++t) {
      const int before = song.ChannelVoices[3].Frequency;
      const auto trace = rig.Trace([&] {
        pc::Regs regs;
        rig.sound.timer().TickHandler(regs);
      });
      deltas.push_back(song.ChannelVoices[3].Frequency - before);
      for (const auto& w : sound_test::WritesTo(sound_test::Gf1Writes(trace), 0x01))
        written.push_back(w.value);
      EXPECT_EQ(trace.back(), sound_test::Out(0x20, 0x20)) << "end of interrupt last";
    }
    EXPECT_EQ(deltas, c.deltas) << int{c.effect};
    if (c.effect == 12) {
      EXPECT_TRUE(written.empty());
    } else {
      EXPECT_EQ(written.size(), c.deltas.size());
      EXPECT_EQ(written.back(), song.ChannelVoices[3].Frequency / 43);
    }
  }
}

// Notes the row counter at every end of interrupt, i.e. once per tick.
class RowAtEachTick : public pc::IoTraceSink {
 public:
  explicit RowAtEachTick(const sound::SongState& song) : song_(song) {}
  void Access(pc::Nanos, pc::IoDirection dir, int, std::uint16_t port,
              std::uint16_t value) override {
    if (dir == pc::IoDirection::kOut && port == 0x20 && value == 0x20) rows.push_back(song_.Row);
  }
  std::vector<std::uint16_t> rows;

 private:
  const sound::SongState& song_;
};

TEST(TickTimer, FirstRowSoundsOnTheSixthTickAndRowsFollowEverySixth) {
  SoundRig rig;
  rig.Load();
  RowAtEachTick watch(rig.sound.song());
  rig.machine.SetIoTrace(&watch);
  rig.sound.SoundStart();
  rig.machine.RunFor(pc::kNanosPerSecond / 4);
  rig.machine.SetIoTrace(nullptr);
  ASSERT_GE(watch.rows.size(), 13u);
  EXPECT_EQ(std::vector<std::uint16_t>(watch.rows.begin(), watch.rows.begin() + 13),
            (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2}));
}

TEST(TickTimer, TicksComeAtTheSongRateWhileTheBiosCountStandsStill) {
  SoundRig rig;
  rig.Load();
  const std::uint32_t bios_ticks = rig.machine.bios().tick_count();
  rig.sound.SoundStart();
  rig.machine.RunFor(10 * pc::kNanosPerSecond);
  EXPECT_EQ(rig.machine.bios().tick_count(), bios_ticks);
  // 530 ticks at 53 per second are 88 rows: all 64 of position 0 and 24 of position 1.
  EXPECT_EQ(rig.sound.song().Position, 1);
  EXPECT_EQ(rig.sound.song().Row, 24);

  rig.sound.SoundStop();
  rig.machine.RunFor(pc::kNanosPerSecond);
  EXPECT_EQ(rig.machine.bios().tick_count(), bios_ticks + 18);
  EXPECT_EQ(rig.sound.song().Row, 24);
}

}  // namespace

// What the card hears of a slide on the real timer, tick by tick: channel 1's frequency register
// writes between one end of interrupt and the next. Row 1 starts period 428 (note 25, 8979) with
// a slide up by one semitone (9513): half the way, 267, over six ticks is 44 and 50 hundredths a
// tick, so the row's six ticks raise it to 9023, 9067, 9112, 9156, 9201, 9245, each sent to the
// card divided by 43. The slide's last tick comes just before the next row is played.
TEST(TickTimer, ARowsSlideSoundsOnItsSixTicksAndStopsAtTheNextRow) {
  using Ticks = std::vector<std::vector<std::uint16_t>>;
  const std::vector<std::uint16_t> none;
  const std::vector<std::uint16_t> slide_start = {208};  // 8979 / 43: the note itself
  struct Case {
    std::string name;
    bool note_on_row_2;
    Ticks ticks;  // ticks 6 to 18: rows 1, 2 and 3 sound on ticks 6, 12 and 18
  };
  const std::vector<Case> cases = {
      {"a new note on row 2 starts after the slide's last tick",
       true,
       {slide_start,
        {209},
        {210},
        {211},
        {212},
        {213},
        {215, 208},
        none,
        none,
        none,
        none,
        none,
        none}},
      {"an empty row 2 ends the slide; row 3 brings the next note",
       false,
       {slide_start,
        {209},
        {210},
        {211},
        {212},
        {213},
        {215},
        none,
        none,
        none,
        none,
        none,
        {208}}},
  };
  for (const Case& c : cases) {
    sound_test::FixtureModule m;
    m.AddSample(1, 100, 64, 10, 20);
    m.SetOrder({0});
    m.SetCell(0, 0, 1, 428, 1, sound::kSlideUp, 2);
    m.SetCell(0, c.note_on_row_2 ? 1 : 2, 1, 428, 1);
    SoundRig rig(m);
    rig.Load();
    const auto trace = rig.Trace([&] {
      rig.sound.SoundStart();
      // 18 ticks at 53 a second, and a little more.
      rig.machine.RunFor(18 * pc::kNanosPerSecond / 53 + pc::kNanosPerSecond / 200);
    });
    Ticks ticks;
    std::vector<sound_test::Access> tick;
    for (const sound_test::Access& a : trace) {
      tick.push_back(a);
      if (a != sound_test::Out(0x20, 0x20)) continue;
      ticks.emplace_back();
      for (const auto& w : sound_test::WritesTo(sound_test::Gf1Writes(tick), 0x01)) {
        if (w.voice == 1) ticks.back().push_back(w.value);
      }
      tick.clear();
    }
    ASSERT_GE(ticks.size(), 18u) << c.name;
    EXPECT_EQ(Ticks(ticks.begin(), ticks.begin() + 5), Ticks(5)) << c.name;
    EXPECT_EQ(Ticks(ticks.begin() + 5, ticks.begin() + 18), c.ticks) << c.name;
  }
}
