// The intro's content as files: every block as its bytes, the pictures as PNG through the
// palettes they are shown with, the song as a module file, the scroll text as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/options.h"

namespace host {

// Bytes of the song block and of the sample block that make up the module file.
inline constexpr std::size_t kModuleSongBytes = 27708;
inline constexpr std::size_t kModuleSampleBytes = 50056;
inline constexpr std::size_t kScrollTextCharacters = 1513;

// The song block's header and patterns followed by the sample data: a standard module file.
std::vector<std::uint8_t> ModuleFile();

// A 6-bit DAC component as the display widens it to 8 bits.
constexpr std::uint8_t WidenDacComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// --export-module and --export-assets: every file they ask for is written, all given their names
// at once, or none is and nothing is left; the exit code.
int RunExports(const Options& options);

}  // namespace host
