// What the host's recorders cost per frame and per port access, against the machine's own pace:
// a frame lasts 14.27 ms of machine time and a headless run should spend only a sliver of it here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "host/core/frame_hasher.h"
#include "host/recordings/frame_log.h"
#include "host/recordings/io_trace.h"
#include "host/recordings/wav_writer.h"
#include "host/recordings/yuv_scaler.h"

namespace {

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> rgb(pc::FrameSink::kRgbBytes);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 / 7);
  return rgb;
}

void BM_FrameLogPerFrame(benchmark::State& state) {
  std::string error;
  auto log =
      host::FrameLog::Create(host::PendingFile::Create("/tmp/latchwork-bench-frames.jsonl", error));
  const auto rgb = Picture();
  pc::FrameRecord record;
  for (auto _ : state) {
    log->FrameDone(record, rgb);
    ++record.number;
  }
}
BENCHMARK(BM_FrameLogPerFrame);

// One frame's worth of sound: 44100 / 70.086 stereo frames.
void BM_WavPerFrame(benchmark::State& state) {
  std::string error;
  auto wav =
      host::WavWriter::Create(host::PendingFile::Create("/tmp/latchwork-bench.wav", error), 44100);
  const std::vector<std::int16_t> sound(2 * 630, 1234);
  for (auto _ : state) wav->Audio(sound, 44100);
}
BENCHMARK(BM_WavPerFrame);

// A wait loop on the status port folds into one line; register writes each make one.
void BM_IoTracePerAccess(benchmark::State& state) {
  FILE* sink = std::fopen("/dev/null", "wb");
  host::IoTrace trace(sink);
  pc::Nanos t = 0;
  std::uint16_t v = 0;
  const bool writes = state.range(0) == 1;
  for (auto _ : state) {
    t += 1000;
    if (writes) {
      trace.Access(t, pc::IoDirection::kOut, 8, 0x3C9, static_cast<std::uint8_t>(++v));
    } else {
      trace.Access(t, pc::IoDirection::kIn, 8, 0x3DA, (t >> 20) & 8 ? 0x09 : 0x01);
    }
  }
  trace.Flush();
  std::fclose(sink);
  state.SetLabel(writes ? "distinct writes" : "polled reads");
}
BENCHMARK(BM_IoTracePerAccess)->Arg(0)->Arg(1);

}  // namespace

namespace {

void BM_FrameHash(benchmark::State& state) {
  const auto rgb = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(host::FrameHash(rgb));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_FrameHash);

// The frame log's own hasher on a frame none of whose rows changed since the last: what is left
// is the per-block scramble that ties the blocks together.
void BM_FrameHasherStillFrame(benchmark::State& state) {
  const auto rgb = Picture();
  const std::vector<std::uint32_t> versions(pc::FrameSink::kHeight, 1);
  host::FrameHasher hasher;
  hasher.Hash(rgb, versions);
  for (auto _ : state) benchmark::DoNotOptimize(hasher.Hash(rgb, versions));
}
BENCHMARK(BM_FrameHasherStillFrame);

}  // namespace

namespace {

void BM_FrameCopy(benchmark::State& state) {
  const auto rgb = Picture();
  std::vector<std::uint8_t> copy(rgb.size());
  for (auto _ : state) {
    std::copy(rgb.begin(), rgb.end(), copy.begin());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_FrameCopy);

}  // namespace

namespace {

// One frame brought to the video's picture size: a graphics frame and a text frame at --scale 2.
void BM_VideoFrameScale(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> rgb(std::size_t{3} * width * pc::FrameSink::kHeight);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 / 7);
  host::YuvScaler scaler(640, 480);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaler.Scale(width, pc::FrameSink::kHeight, rgb).data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VideoFrameScale)->Arg(320)->Arg(720);

}  // namespace
