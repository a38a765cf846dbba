// How fast the card is where the intro leans on it: frames drawn by the beam, the status port
// polled by every wait loop, and chained stores into the A000h window.
#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace {

constexpr std::uint32_t kWindow = 0xA0000;
// 449 lines of 800 dots at 25.175 MHz.
constexpr pc::Nanos kFrameNs = 359200ull * pc::kNanosPerSecond / 25'175'000;

struct DiscardFrames : pc::FrameSink {
  std::uint64_t frames = 0;
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t> rgb) override {
    benchmark::DoNotOptimize(rgb.data());
    ++frames;
  }
};

void SetMode13(pc::Machine& m) {
  pc::Regs r;
  r.ax = 0x13;
  m.Int86(0x10, r);
}

void WriteIndexed(pc::Machine& m, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  m.Out16(port, static_cast<std::uint16_t>(value << 8 | index));
}

std::uint8_t ReadIndexed(pc::Machine& m, std::uint16_t port, std::uint8_t index) {
  m.Out8(port, index);
  return m.In8(static_cast<std::uint16_t>(port + 1));
}

// Frames go by with the clock moved on a whole frame at a time, so what is measured is the beam
// and the renderer alone. Each frame the picture is rewritten, as the scenes do.
void RunFrames(benchmark::State& state, pc::Machine& m) {
  DiscardFrames sink;
  m.vga().AttachFrameSink(&sink);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    m.memory().Write32(kWindow + 4 * colour, 0x01010101u * colour);
    ++colour;
    m.clock().advance(kFrameNs);
  }
  state.counters["frames/s"] = benchmark::Counter(double(sink.frames), benchmark::Counter::kIsRate);
}

void FillChained(pc::Machine& m) {
  for (std::uint32_t a = 0; a < 64000; ++a)
    m.memory().Write8(kWindow + a, static_cast<std::uint8_t>(a * 7 + a / 320));
}

void BM_FramesMode13(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  FillChained(m);
  RunFrames(state, m);
}
BENCHMARK(BM_FramesMode13);

// The scroller's layout: byte addressing, 640-pixel rows, panned window and a split.
void BM_FramesUnchainedSplit(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  WriteIndexed(m, 0x3C4, 0x04, ReadIndexed(m, 0x3C4, 0x04) & ~0x08);
  WriteIndexed(m, 0x3D4, 0x14, ReadIndexed(m, 0x3D4, 0x14) & ~0x40);
  WriteIndexed(m, 0x3D4, 0x17, ReadIndexed(m, 0x3D4, 0x17) | 0x40);
  WriteIndexed(m, 0x3D4, 0x13, 80);
  WriteIndexed(m, 0x3C4, 0x02, 0x0F);
  for (std::uint32_t a = 0; a < 65532; ++a)
    m.memory().Write8(kWindow + a, static_cast<std::uint8_t>(a));
  const std::uint16_t start = 200 * 160 + 9;
  WriteIndexed(m, 0x3D4, 0x0C, start >> 8);
  WriteIndexed(m, 0x3D4, 0x0D, start & 0xFF);
  WriteIndexed(m, 0x3D4, 0x18, 62);  // split at scan line 62
  m.In8(0x3DA);
  m.Out8(0x3C0, 0x13);
  m.Out8(0x3C0, 4);
  m.Out8(0x3C0, 0x30);
  m.Out8(0x3C0, 0x61);
  m.Out8(0x3C0, 0x20);
  RunFrames(state, m);
}
BENCHMARK(BM_FramesUnchainedSplit);

// Mode 03h with every cell in use, one cell rewritten each frame: what the held end screen and
// the window's text frames cost (720 x 400, glyph lines, the cursor).
void BM_FramesText(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  for (std::uint32_t cell = 0; cell < 80 * 25; ++cell) {
    m.memory().Write16(0xB8000 + 2 * cell, static_cast<std::uint16_t>(0x0700 | (33 + cell % 90)));
  }
  DiscardFrames sink;
  m.vga().AttachFrameSink(&sink);
  std::uint8_t code = 0;
  for (auto _ : state) {
    m.memory().Write8(0xB8000 + 2 * (code % 2000u), code);
    ++code;
    m.clock().advance(kFrameNs);
  }
  state.counters["frames/s"] = benchmark::Counter(double(sink.frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesText);

// The intro's real frame clock: the status port polled once per bus cycle through a frame.
void BM_FramesMode13Polled(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  FillChained(m);
  DiscardFrames sink;
  m.vga().AttachFrameSink(&sink);
  for (auto _ : state) {
    while (!(m.In8(0x3DA) & 8)) {
    }
    while (m.In8(0x3DA) & 8) {
    }
  }
  state.counters["frames/s"] = benchmark::Counter(double(sink.frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesMode13Polled);

void BM_InputStatus1Read(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(m.In8(0x3DA));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InputStatus1Read);

void BM_ChainedStore32(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  pc::Memory& mem = m.memory();
  std::uint32_t v = 0;
  for (auto _ : state) {
    for (std::uint32_t a = 0; a < 64000; a += 4) mem.Write32(kWindow + a, v++);
  }
  state.SetItemsProcessed(state.iterations() * 16000);
}
BENCHMARK(BM_ChainedStore32);

void BM_ChainedStore16(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  pc::Memory& mem = m.memory();
  std::uint16_t v = 0;
  for (auto _ : state) {
    for (std::uint32_t a = 0; a < 64000; a += 2) mem.Write16(kWindow + a, v++);
  }
  state.SetItemsProcessed(state.iterations() * 32000);
}
BENCHMARK(BM_ChainedStore16);

void BM_ChainedStore8(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  pc::Memory& mem = m.memory();
  std::uint8_t v = 0;
  for (auto _ : state) {
    for (std::uint32_t a = 0; a < 64000; ++a) mem.Write8(kWindow + a, v++);
  }
  state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_ChainedStore8);

// A latch copy: one byte read and one written per four pixels, the scroller's glyph draw.
void BM_LatchCopyByte(benchmark::State& state) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  SetMode13(m);
  WriteIndexed(m, 0x3C4, 0x04, 0x06);
  WriteIndexed(m, 0x3CE, 0x05, 0x41);
  pc::Memory& mem = m.memory();
  for (auto _ : state) {
    for (std::uint32_t a = 0; a < 8000; ++a)
      mem.Write8(kWindow + 32000 + a, mem.Read8(kWindow + a));
  }
  state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_LatchCopyByte);

}  // namespace
