// The asset blocks as they are compiled into the program: read-only bytes, one span per block.
// The intro itself reads them from the program image in the machine's memory (catalogue.h); this
// is where the image gets them from, and what the exporters and tests compare against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace assets {

enum class Block {
  LogoBlock,
  FontBlock,
  MaskBlock,
  WaveBlock,
  TextureBlock,
  ModuleSongBlock,
  ModuleSampleBlock,
  ScrollText,
};

inline constexpr std::array kAllBlocks = {
    Block::LogoBlock,    Block::FontBlock,       Block::MaskBlock,         Block::WaveBlock,
    Block::TextureBlock, Block::ModuleSongBlock, Block::ModuleSampleBlock, Block::ScrollText,
};

struct StoredBlock {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

const StoredBlock& Stored(Block block);

// Sizes of the blocks in bytes; every one is a multiple of 16 but the scroll text.
inline constexpr std::size_t kLogoBlockSize = 64768;
inline constexpr std::size_t kFontBlockSize = 64000;
inline constexpr std::size_t kMaskBlockSize = 64016;
inline constexpr std::size_t kWaveBlockSize = 64784;
inline constexpr std::size_t kTextureBlockSize = 65024;
inline constexpr std::size_t kModuleSongBlockSize = 27712;
inline constexpr std::size_t kModuleSampleBlockSize = 50064;
inline constexpr std::size_t kScrollTextSize = 1526;

// Byte offsets of the parts inside their blocks.
inline constexpr std::size_t kPictureSize = 64000;          // 320 x 200, one byte a pixel
inline constexpr std::size_t kPaletteSize = 768;            // 256 x (red, green, blue), 0..63 each
inline constexpr std::size_t kLogoPaletteOffset = 64000;    // in LogoBlock
inline constexpr std::size_t kPlasmaPaletteOffset = 64001;  // in WaveBlock, one byte past the layer
inline constexpr std::size_t kTexturePaletteOffset = 64256;  // in TextureBlock (FB00h)
inline constexpr std::size_t kTextureRowBytes = 256;
inline constexpr std::size_t kTextureRows = 251;

}  // namespace assets
