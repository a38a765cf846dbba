// The asset catalogue: the eight blocks as they lie in the program image once it is loaded, each
// reachable by name as the far pointer of its byte 0 (always segment:0000, since every block
// starts on a paragraph) and its size.
#pragma once

#include <array>
#include <cstdint>

#include "assets/stored_blocks.h"
#include "pc/runtime.h"

namespace assets {

// The number of bytes of the text together with its end byte.
inline constexpr std::uint16_t kScrollTextLength = 1514;

class Catalogue {
 public:
  // Puts every block into the image, in catalogue order.
  void Declare(pc::ProgramImage& image);
  // Valid once the image is loaded.
  void Bind(const pc::ProgramImage& image);

  pc::FarPtr Address(Block block) const { return addresses_[Index(block)]; }
  std::uint32_t Size(Block block) const {
    return static_cast<std::uint32_t>(Stored(block).bytes.size());
  }

  // The parts of the blocks, as far pointers.
  pc::FarPtr LogoPicture() const { return Address(Block::LogoBlock); }
  pc::FarPtr LogoPalette() const { return Address(Block::LogoBlock) + kLogoPaletteOffset; }
  pc::FarPtr FontPicture() const { return Address(Block::FontBlock); }
  pc::FarPtr MaskLayer() const { return Address(Block::MaskBlock); }
  pc::FarPtr WaveLayer() const { return Address(Block::WaveBlock); }
  pc::FarPtr PlasmaPalette() const { return Address(Block::WaveBlock) + kPlasmaPaletteOffset; }
  pc::FarPtr RotozoomTexture() const { return Address(Block::TextureBlock); }
  pc::FarPtr TexturePalette() const { return Address(Block::TextureBlock) + kTexturePaletteOffset; }
  // Bytes 16..64015 of the texture block, where the driver keeps the last plasma frame.
  pc::FarPtr CaptureArea() const { return Address(Block::TextureBlock) + 16; }
  // Its paragraph address, as the lens scene is handed it.
  std::uint16_t CaptureParagraph() const {
    return static_cast<std::uint16_t>(CaptureArea().linear() / 16);
  }
  pc::FarPtr ModuleSongBlock() const { return Address(Block::ModuleSongBlock); }
  pc::FarPtr ModuleSampleBlock() const { return Address(Block::ModuleSampleBlock); }
  pc::FarPtr ScrollText() const { return Address(Block::ScrollText); }

 private:
  static std::size_t Index(Block block) { return static_cast<std::size_t>(block); }

  std::array<pc::ProgramImage::Item, kAllBlocks.size()> items_{};
  std::array<pc::FarPtr, kAllBlocks.size()> addresses_{};
};

}  // namespace assets
