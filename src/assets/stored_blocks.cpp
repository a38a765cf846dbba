#include "assets/stored_blocks.h"

#define DECLARE_BLOCK(name)                     \
  extern "C" const std::uint8_t name##_bytes[]; \
  extern "C" const std::uint64_t name##_size;

DECLARE_BLOCK(LogoBlock)
DECLARE_BLOCK(FontBlock)
DECLARE_BLOCK(MaskBlock)
DECLARE_BLOCK(WaveBlock)
DECLARE_BLOCK(TextureBlock)
DECLARE_BLOCK(ModuleSongBlock)
DECLARE_BLOCK(ModuleSampleBlock)
DECLARE_BLOCK(ScrollText)

namespace assets {
namespace {

#define STORED(name)                                                  \
  StoredBlock {                                                       \
#name, std::span < const std::uint8_t>(name##_bytes, name##_size) \
  }

const std::array<StoredBlock, kAllBlocks.size()>& Table() {
  static const std::array<StoredBlock, kAllBlocks.size()> table = {
      STORED(LogoBlock),    STORED(FontBlock),       STORED(MaskBlock),         STORED(WaveBlock),
      STORED(TextureBlock), STORED(ModuleSongBlock), STORED(ModuleSampleBlock), STORED(ScrollText),
  };
  return table;
}

}  // namespace

const StoredBlock& Stored(Block block) {
  return Table()[static_cast<std::size_t>(block)];
}

}  // namespace assets
