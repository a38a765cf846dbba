// What the scene tests share: a machine in mode 13h, views of its screen and DAC, and frame
// counting against the beam.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "driver/main_sequence.h"
#include "driver/scene_context.h"
#include "pc/machine.h"
#include "vga/vga_layer.h"

namespace scene_test {

inline constexpr std::uint32_t kScreenLinear = 0xA0000;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;

inline void SetMode13h(pc::Machine& machine) {
  pc::Regs regs;
  regs.ax = 0x0013;
  machine.Int86(0x10, regs);
}

inline std::uint8_t Pixel(pc::Machine& machine, int x, int y) {
  return machine.memory().Read8(kScreenLinear + static_cast<std::uint32_t>(y * kScreenWidth + x));
}

inline std::vector<std::uint8_t> Screen(pc::Machine& machine) {
  std::vector<std::uint8_t> screen(vga::kScreenBytes);
  for (std::uint32_t i = 0; i < screen.size(); ++i)
    screen[i] = machine.memory().Read8(kScreenLinear + i);
  return screen;
}

inline std::array<std::uint8_t, 768> ReadDac(pc::Machine& machine) {
  std::array<std::uint8_t, 768> dac{};
  machine.Out8(vga::kDacReadIndexPort, 0);
  for (std::uint8_t& c : dac) c = machine.In8(vga::kDacDataPort);
  return dac;
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint8_t max, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(0, max);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(dist(gen));
  return bytes;
}

// The work buffer as the main sequence makes it, for scenes that need it.
inline void AllocateWorkBuffer(driver::SceneContext& ctx) {
  ctx.work_buffer = ctx.runtime.GetMem(driver::kWorkBufferRequest);
  ctx.runtime.FillChar(ctx.work_buffer, driver::kWorkBufferRequest, 0);
}

// Counts whole frames by the beam: starting just after a retrace ends, a call that waits for n
// retraces returns n frame periods later plus whatever its own port accesses cost.
class FrameCounter {
 public:
  FrameCounter(driver::SceneContext& ctx, pc::Machine& machine)
      : ctx_(ctx), clock_(machine.clock()) {
    ctx_.vga.WaitRetraceEnd();
    const pc::Nanos start = clock_.now();
    ctx_.vga.WaitRetraceEnd();
    period_ = clock_.now() - start;
  }

  template <typename Body>
  long Count(Body body) {
    ctx_.vga.WaitRetraceEnd();
    return CountFromHere(body);
  }
  // For calls that follow straight after one whose frames were counted.
  template <typename Body>
  long CountFromHere(Body body) {
    const pc::Nanos start = clock_.now();
    body();
    return std::lround(static_cast<double>(clock_.now() - start) / static_cast<double>(period_));
  }

 private:
  driver::SceneContext& ctx_;
  pc::Clock& clock_;
  pc::Nanos period_ = 0;
};

}  // namespace scene_test
