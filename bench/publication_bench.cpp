// What giving a run's outputs their names costs at the end of it: one rename per file, the
// run's 14449 frames included, with signals held off for as long as it takes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/files/publication.h"
#include "host/recordings/frame_pictures.h"

namespace {

// Arg 0: the target directory starts empty; 1: it holds the frames of an earlier run, which are
// exchanged with the new ones and removed.
void BM_PublishThousandFrames(benchmark::State& state) {
  constexpr int kFrames = 1000;
  const auto root = std::filesystem::temp_directory_path() / "latchwork-bench-publication";
  std::filesystem::remove_all(root);
  const auto staging = root / ".staging";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(staging);
    host::Publication publication;
    const auto held = host::HeldDirectory::Open(staging);
    for (int n = 0; n < kFrames; ++n) {
      const std::string name = host::FramesDirectory::FileName(static_cast<std::uint64_t>(n));
      ::close(::open((staging / name).c_str(), O_WRONLY | O_CREAT, 0644));
      if (state.range(0) == 1) ::close(::open((root / name).c_str(), O_WRONLY | O_CREAT, 0644));
      publication.Rename({held, name}, root / name);
    }
    state.ResumeTiming();
    std::string error;
    if (!publication.Publish(error)) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_PublishThousandFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
