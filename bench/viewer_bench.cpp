// How soon a jump lands in the window: from the window open to the first picture of a run that
// starts at a scene or at a frame, the run-up to it made unseen, as the viewer's jumps make it.
// The window is on an X server of the bench's own (Xvfb), its sound on SDL's dummy driver.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "driver/intro.h"
#include "driver/scenes.h"
#include "host/session.h"
#include "host/xvfb.h"

namespace {

// The intro's last frame: the end screen as it stays.
constexpr std::uint64_t kLastFrame = 14449;

void LandAt(benchmark::State& state, const host::StartPoint& start) {
  host_test::Xvfb x;
  if (!x.running()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Options options;
  options.start_at = start;
  for (auto _ : state) {
    std::chrono::steady_clock::time_point opened, landed;
    bool shown = false;
    host::SessionHooks hooks;
    hooks.standard_output = [](std::span<const std::uint8_t>) {};
    hooks.window_opened = [&] { opened = std::chrono::steady_clock::now(); };
    hooks.frame_shown = [&](const host::ShownFrame&, const std::vector<std::uint8_t>&) {
      if (shown) return;
      shown = true;
      landed = std::chrono::steady_clock::now();
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    };
    if (host::RunSession(
            options, [] { return std::make_unique<intro::Intro>(); }, hooks) != 0 ||
        !shown) {
      state.SkipWithError("the run did not land");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(landed - opened).count());
  }
}

void BM_JumpToScene(benchmark::State& state) {
  LandAt(state, {std::string(driver::kSceneNames[static_cast<std::size_t>(state.range(0))]), 0});
}
BENCHMARK(BM_JumpToScene)
    ->DenseRange(1, driver::kSceneNames.size() - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_JumpToTheLastFrame(benchmark::State& state) {
  LandAt(state, {{}, kLastFrame});
}
BENCHMARK(BM_JumpToTheLastFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
