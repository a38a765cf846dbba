// The command line: any words at all, split from the input at its zero bytes, either give options
// to run with or exit at once, with help or version text on standard output or one line on
// standard error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"latchwork"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());

  const host::ParsedCommandLine parsed =
      host::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (parsed.options) {
    const host::Options& o = *parsed.options;
    if (parsed.exit_code != 0 || !parsed.standard_error.empty()) std::abort();
    if (o.scale < 1 || o.memory_kb < 1 || o.memory_kb > 640) std::abort();
    if (o.sound_card_port && (*o.sound_card_port < 0x200 || *o.sound_card_port > 0x280 ||
                              (*o.sound_card_port & 0xF) != 0)) {
      std::abort();
    }
    // Every frame number lies in its range, so that nothing counted from one overflows.
    constexpr std::uint64_t kLastFrame = 999'999;
    for (const auto& s : o.screenshots) {
      if (s.frame > kLastFrame) std::abort();
    }
    for (const auto& b : o.beam_views) {
      if (b.first > b.last || b.last > kLastFrame) std::abort();
    }
    for (const std::uint64_t k : o.key_at_frames) {
      if (k > kLastFrame) std::abort();
    }
    if (o.stop_after_frames &&
        (*o.stop_after_frames == 0 || *o.stop_after_frames > kLastFrame + 1)) {
      std::abort();
    }
    if (o.start_at && o.start_at->scene.empty() && o.start_at->frame > kLastFrame) std::abort();
    // The exports run nothing, so they come with no option of a run.
    if (o.exports_content() && (o.records() || !o.wav_path.empty() || o.headless)) std::abort();
  } else if (parsed.exit_code == 0) {
    if (parsed.standard_output.empty() || !parsed.standard_error.empty()) std::abort();
  } else {
    const std::string& e = parsed.standard_error;
    if (parsed.exit_code != host::kExitUsage || e.empty() || e.back() != '\n') std::abort();
    if (e.find('\n') != e.size() - 1) std::abort();  // one line
  }
  return 0;
}
