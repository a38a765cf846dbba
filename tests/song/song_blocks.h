// The song's two linked blocks, and one sample's bytes cut out of them as the loader takes them:
// back to back in slot order, each as long as its record says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/stored_blocks.h"
#include "sound/module_format.h"

namespace song_test {

inline std::span<const std::uint8_t> SongBytes() {
  return assets::Stored(assets::Block::ModuleSongBlock).bytes;
}
inline std::span<const std::uint8_t> SampleBytes() {
  return assets::Stored(assets::Block::ModuleSampleBlock).bytes;
}

inline std::span<const std::uint8_t> SampleData(std::size_t n) {
  std::size_t offset = 0;
  for (std::size_t i = 1; i < n; ++i)
    offset += sound::ReadSampleRecord(SongBytes(), i).LengthBytes();
  return SampleBytes().subspan(offset, sound::ReadSampleRecord(SongBytes(), n).LengthBytes());
}

}  // namespace song_test
