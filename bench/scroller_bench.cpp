// The scroller's costs on the host: the character step (one song row and two latch-copied glyphs),
// which has to leave time for the rest of a 70 Hz frame, and the whole scene run headless.
#include <benchmark/benchmark.h>

#include "driver/music_control.h"
#include "driver/scroller_scene.h"
#include "support/intro_harness.h"
#include "vga/glyphs.h"
#include "vga/unchained.h"

namespace {

void BM_CharacterStep(benchmark::State& state) {
  pc::Machine machine;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
        driver::StartMusic(ctx, music);
        ctx.sound.SoundStop();
        vga::Unchained screen(ctx.vga);
        screen.SetWideUnchained();
        const pc::Nanos before = machine.clock().now();
        for (auto _ : state) {
          ctx.sound.PlayNextRow();
          screen.LatchCopyOn();
          vga::DrawGlyph(machine.face(), 'W', 352, 200);
          vga::DrawGlyph(machine.face(), 'W', 32, 250);
          screen.LatchCopyOff();
        }
        // Port accesses are what costs the machine time; a frame has about 14,268 us of it.
        state.counters["virtual_us"] =
            benchmark::Counter(static_cast<double>(machine.clock().now() - before) / 1000.0 /
                               static_cast<double>(state.iterations()));
        driver::StopMusic(ctx, music);
      });
}
BENCHMARK(BM_CharacterStep);

void BM_ScrollerScene(benchmark::State& state) {
  for (auto _ : state) {
    pc::Machine machine;
    testing_support::RunIntroPart(
        machine, [](driver::SceneContext& ctx, const driver::MusicControlData& music) {
          driver::StartMusic(ctx, music);
          driver::ScrollerScene(ctx);
          driver::StopMusic(ctx, music);
        });
  }
}
BENCHMARK(BM_ScrollerScene)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
