// How fast the sound card mixes: the intro plays eight voices for as long as it runs, and the
// headless host renders minutes of it as fast as it can.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pc/gus/gf1.h"
#include "pc/machine.h"

namespace {

constexpr std::uint16_t kBase = 0x240;

void WriteByte(pc::Machine& m, std::uint8_t reg, std::uint8_t value) {
  m.Out8(kBase + 0x103, reg);
  m.Out8(kBase + 0x105, value);
}
void WriteWord(pc::Machine& m, std::uint8_t reg, std::uint16_t value) {
  m.Out8(kBase + 0x103, reg);
  m.Out16(kBase + 0x104, value);
}
void WriteAddress(pc::Machine& m, std::uint8_t high_reg, std::uint32_t address) {
  WriteWord(m, high_reg, static_cast<std::uint16_t>(address >> 7));
  WriteWord(m, static_cast<std::uint8_t>(high_reg + 1),
            static_cast<std::uint16_t>((address & 0x7F) << 9));
}

struct NullSink : pc::AudioSink {
  std::int64_t sum = 0;
  void Audio(std::span<const std::int16_t> frames, std::uint32_t) override {
    for (const std::int16_t s : frames) sum += s;
  }
};

// A running card at 44.1 kHz with voices 1 to 8 looping through 8 KB samples at eight pitches.
void StartEightVoices(pc::Machine& m) {
  WriteByte(m, 0x4C, 1);
  WriteByte(m, 0x0E, 0xCD);
  WriteByte(m, 0x4C, 7);
  m.Out8(kBase, 4);
  constexpr std::uint32_t kSampleBytes = 8192;
  WriteByte(m, 0x44, 0);
  for (std::uint32_t a = 0; a < kSampleBytes; ++a) {
    WriteWord(m, 0x43, static_cast<std::uint16_t>(a));
    m.Out8(kBase + 0x107, static_cast<std::uint8_t>((a * 131) ^ (a >> 3)));
  }
  for (int v = 1; v <= 8; ++v) {
    m.Out8(kBase + 0x102, static_cast<std::uint8_t>(v));
    WriteByte(m, 0x00, 3);
    WriteWord(m, 0x01, static_cast<std::uint16_t>(300 + 97 * v));
    WriteWord(m, 0x09, 0xDFC0);
    WriteByte(m, 0x0C, static_cast<std::uint8_t>(2 * v - 1));
    WriteAddress(m, 0x0A, 0);
    WriteAddress(m, 0x02, 64u * v);
    WriteAddress(m, 0x04, kSampleBytes - 16u * v);
    WriteByte(m, 0x00, 0x08);
  }
}

void BM_MixEightVoicesOneSecond(benchmark::State& state) {
  pc::Machine m;
  NullSink sink;
  m.gus()->AttachAudioSink(&sink);
  StartEightVoices(m);
  for (auto _ : state) {
    m.clock().advance(pc::kNanosPerSecond);
    m.gus()->Flush();
  }
  benchmark::DoNotOptimize(sink.sum);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixEightVoicesOneSecond)->Unit(benchmark::kMillisecond);

// Every access to the card first brings its output up to the access: mostly a compare, and the
// mixing of whatever frames fell due since the last one.
void BM_CardPortReadWhilePlaying(benchmark::State& state) {
  pc::Machine m;
  StartEightVoices(m);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(m.In8(kBase + 0x103));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CardPortReadWhilePlaying);

}  // namespace
