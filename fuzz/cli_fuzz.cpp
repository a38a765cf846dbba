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
  } else if (parsed.exit_code == 0) {
    if (parsed.standard_output.empty() || !parsed.standard_error.empty()) std::abort();
  } else {
    const std::string& e = parsed.standard_error;
    if (parsed.exit_code != host::kExitUsage || e.empty() || e.back() != '\n') std::abort();
    if (e.find('\n') != e.size() - 1) std::abort();  // one line
  }
  return 0;
}
