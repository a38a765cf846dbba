// Turns the embedded module into the player's working state: patterns into DOS memory, samples
// into card DRAM, voices silenced and panned, the play position before the first row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/program_face.h"
#include "sound/gus_layer.h"
#include "sound/song_state.h"

namespace sound {

// Where the embedded module lies in memory.
struct ModuleBlocks {
  pc::FarPtr song;     // header and patterns
  pc::FarPtr samples;  // sample data, back to back
};

// The module the loader is built for: header, 13 patterns and the sample data.
inline constexpr std::int32_t kModuleBytes = 77764;
// A sample must be longer than this to be worth card memory.
inline constexpr std::uint32_t kShortestPlacedSample = 10;
// A loop shorter than this would buzz; such a sample plays once.
inline constexpr std::uint32_t kShortestLoop = 10;

// `length` bytes from `from`, cut before the first zero byte.
std::string FieldToString(const pc::Memory& memory, pc::FarPtr from, std::uint8_t length);

class Loader {
 public:
  Loader(pc::ProgramFace& face, GusLayer& gus, SongState& song, ModuleBlocks module)
      : face_(face), gus_(gus), song_(song), module_(module) {}

  // Always loads the embedded module; the name is what a file-loading player would have used.
  void LoadModule(std::string_view name);
  void PlaceSample(int n);

 private:
  void ReadSampleInfo(std::span<const std::uint8_t> header);
  void CopyPatterns();
  void SilenceVoices();
  void SpreadChannels();
  void RewindSong();

  pc::ProgramFace& face_;
  GusLayer& gus_;
  SongState& song_;
  ModuleBlocks module_;
};

}  // namespace sound
