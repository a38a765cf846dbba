// Frames per second of the three scenes' pixel kernels, each drawing into a mode 13h screen.
#include <benchmark/benchmark.h>

#include "assets/stored_blocks.h"
#include "driver/lens_scene.h"
#include "driver/rotozoom_scene.h"
#include "pc/machine.h"
#include "vga/add_layers.h"

namespace {

constexpr std::uint32_t kGridLinear = 0x20000;
constexpr std::uint32_t kWaveLinear = 0x30000;
constexpr std::uint32_t kMaskLinear = 0x40000;
constexpr std::uint16_t kCaptureParagraph = 0x5000;

std::span<const std::uint8_t> Block(assets::Block block, std::size_t bytes) {
  return assets::Stored(block).bytes.first(bytes);
}

// A machine in mode 13h with the texture, the two plasma layers and a capture in conventional RAM.
struct SceneMachine {
  pc::Machine machine;
  SceneMachine() {
    pc::Regs regs;
    regs.ax = 0x0013;
    machine.Int86(0x10, regs);
    pc::Memory& memory = machine.memory();
    memory.WriteBytes(kGridLinear, Block(assets::Block::TextureBlock, 64000));
    memory.WriteBytes(kWaveLinear, Block(assets::Block::WaveBlock, 64000));
    memory.WriteBytes(kMaskLinear, Block(assets::Block::MaskBlock, 64000));
    memory.WriteBytes(std::uint32_t{kCaptureParagraph} << 4,
                      Block(assets::Block::WaveBlock, 64000));
  }
};

void BM_DrawRotozoom(benchmark::State& state) {
  SceneMachine m;
  std::int16_t angle = driver::kSwingStartAngle;
  for (auto _ : state) {
    driver::DrawRotozoom(m.machine.face(), driver::SwingRowStep(angle), 360,
                         pc::FarPtr::FromLinear(kGridLinear));
    angle = angle > 1 ? driver::NextSwingAngle(angle) : driver::kSwingStartAngle;
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawRotozoom);

void BM_AddLayers(benchmark::State& state) {
  SceneMachine m;
  for (auto _ : state) {
    vga::AddLayers(m.machine.face(), 75, 150, 107, 75, pc::FarPtr::FromLinear(kWaveLinear),
                   pc::FarPtr::FromLinear(kMaskLinear));
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddLayers);

void BM_DrawLens(benchmark::State& state) {
  SceneMachine m;
  const driver::LensTables tables = driver::BuildLensTables();
  driver::LensPath path;
  for (auto _ : state) {
    driver::DrawLens(m.machine.face(), tables, path.TopLeft(), kCaptureParagraph);
    driver::MoveLens(path);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawLens);

}  // namespace
