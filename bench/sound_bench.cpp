// What a row and a tick cost: PlayNextRow with a note in all eight channels and TickHandler with
// eight slides, on the card model, against the 18.9 ms a tick lasts at 53 ticks per second.
#include <benchmark/benchmark.h>

#include "sound/sound_rig.h"

namespace {

// Every row starts eight notes; `effect` rides on each, a slide by default.
sound_test::FixtureModule EightNotesPerRow(std::uint8_t effect) {
  sound_test::FixtureModule m;
  m.AddSample(1, 2000, 64, 100, 800);
  m.AddSample(2, 1500, 48);
  m.SetOrder({0, 1});
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 1; ch <= 8; ++ch) {
        const std::uint16_t period = sound::PeriodTable[static_cast<std::size_t>((row + ch) % 48)];
        m.SetCell(pattern, row, ch, period, static_cast<std::uint8_t>(1 + ch % 2), effect,
                  ch % 2 == 0 ? 0x03 : 0x24);
      }
    }
  }
  return m;
}

void ReportVirtualTime(benchmark::State& state, pc::Machine& m, pc::Nanos start) {
  state.counters["virtual_us_per_call"] =
      benchmark::Counter(static_cast<double>(m.clock().now() - start) / 1000.0 /
                         static_cast<double>(state.iterations()));
}

void BM_PlayNextRowEightNotes(benchmark::State& state) {
  sound_test::SoundRig rig(EightNotesPerRow(0x1));
  rig.Load();
  rig.machine.Cli();  // as inside the timer interrupt: no BIOS ticks in between
  const pc::Nanos start = rig.machine.clock().now();
  for (auto _ : state) rig.sound.PlayNextRow();
  ReportVirtualTime(state, rig.machine, start);
}
BENCHMARK(BM_PlayNextRowEightNotes);

void TickHandlerTicks(benchmark::State& state, bool plays_row) {
  sound_test::SoundRig rig(EightNotesPerRow(0x1));
  rig.Load();
  rig.machine.Cli();
  rig.sound.PlayNextRow();  // sets up eight slides
  rig.sound.song().Speed = plays_row ? 1 : 0xFFFF;
  pc::Regs regs;
  const pc::Nanos start = rig.machine.clock().now();
  for (auto _ : state) {
    if (!plays_row) rig.sound.song().Tick = 0;  // never reaches Speed
    rig.sound.timer().TickHandler(regs);
  }
  ReportVirtualTime(state, rig.machine, start);
}

// A tick between rows: eight slides and the end of interrupt.
void BM_TickHandlerEightSlides(benchmark::State& state) {
  TickHandlerTicks(state, false);
}
BENCHMARK(BM_TickHandlerEightSlides);

// The heaviest tick: eight slides and then a row of eight notes.
void BM_TickHandlerSlidesAndRow(benchmark::State& state) {
  TickHandlerTicks(state, true);
}
BENCHMARK(BM_TickHandlerSlidesAndRow);

}  // namespace
