// How fast the machine's bus is: the clock, the port dispatch and the interrupt check sit under
// every busy-wait loop of the intro.
#include <benchmark/benchmark.h>

#include "pc/machine.h"

namespace {

void BM_PortReadUnclaimed(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(m.In8(0x300));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PortReadUnclaimed);

void BM_PortReadVgaStatus(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(m.In8(0x3DA));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PortReadVgaStatus);

void BM_PortWritePic(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) m.Out8(0x21, 0);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PortWritePic);

}  // namespace
