#include "host/asset_export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "assets/stored_blocks.h"
#include "host/files/pending_file.h"
#include "host/files/png_writer.h"
#include "host/session.h"

namespace host {

namespace {

using assets::Block;

struct PictureFile {
  const char* name;
  Block pixels_block;
  std::size_t width;
  std::size_t rows;
  Block palette_block;
  std::size_t palette_offset;
  // The mask's two values (0 and 128) are near-black greys through the plasma's palette, which
  // fades them in from white only as the scene runs; black and white is what the mask means.
  bool black_and_white = false;
};

constexpr PictureFile kPictures[] = {
    {"LogoPicture.png", Block::LogoBlock, 320, 200, Block::LogoBlock, assets::kLogoPaletteOffset},
    {"FontPicture.png", Block::FontBlock, 320, 200, Block::LogoBlock, assets::kLogoPaletteOffset},
    {"MaskLayer.png", Block::MaskBlock, 320, 200, Block::WaveBlock, assets::kPlasmaPaletteOffset,
     true},
    {"WaveLayer.png", Block::WaveBlock, 320, 200, Block::WaveBlock, assets::kPlasmaPaletteOffset},
    {"RotozoomTexture.png", Block::TextureBlock, assets::kTextureRowBytes, assets::kTextureRows,
     Block::TextureBlock, assets::kTexturePaletteOffset},
};

std::span<const std::uint8_t> Bytes(Block block) {
  return assets::Stored(block).bytes;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  auto file = PendingFile::Create(path, error);
  if (!file) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
  return file->Commit(error);
}

std::uint64_t FileBytes(const std::string& path) {
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  return ignored ? 0 : size;
}

bool WritePicture(const std::string& dir, const PictureFile& picture, std::string& error) {
  const auto dac = Bytes(picture.palette_block).subspan(picture.palette_offset, 768);
  std::vector<std::uint8_t> palette(768);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = picture.black_and_white ? (i < 3 ? 0 : 0xFF) : WidenDacComponent(dac[i] & 0x3F);
  }
  const PngImage image{static_cast<int>(picture.width), static_cast<int>(picture.rows),
                       Bytes(picture.pixels_block).first(picture.width * picture.rows), palette};
  const std::string path = dir + "/" + picture.name;
  auto file = PendingFile::Create(path, error);
  if (!file) return false;
  if (!WritePng(file->stream(), image, PngCompression::kSmall, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return file->Commit(error);
}

}  // namespace

std::vector<std::uint8_t> ModuleFile() {
  const auto song = Bytes(Block::ModuleSongBlock).first(kModuleSongBytes);
  const auto samples = Bytes(Block::ModuleSampleBlock).first(kModuleSampleBytes);
  std::vector<std::uint8_t> module(song.size() + samples.size());
  std::copy(song.begin(), song.end(), module.begin());
  std::copy(samples.begin(), samples.end(),
            module.begin() + static_cast<std::ptrdiff_t>(song.size()));
  return module;
}

bool ExportModule(const std::string& path, std::string& error) {
  return WriteFile(path, ModuleFile(), error);
}

std::vector<std::string> ExportedAssetNames() {
  std::vector<std::string> names;
  for (Block block : assets::kAllBlocks)
    names.push_back(std::string(assets::Stored(block).name) + ".bin");
  for (const PictureFile& picture : kPictures) names.emplace_back(picture.name);
  names.emplace_back("latchwork.mod");
  names.emplace_back("ScrollText.txt");
  return names;
}

bool ExportAssets(const std::string& dir, std::string& error) {
  if (!MakeDirectories(dir, error)) return false;
  for (Block block : assets::kAllBlocks) {
    const assets::StoredBlock& stored = assets::Stored(block);
    if (!WriteFile(dir + "/" + std::string(stored.name) + ".bin", stored.bytes, error))
      return false;
  }
  for (const PictureFile& picture : kPictures) {
    if (!WritePicture(dir, picture, error)) return false;
  }
  if (!ExportModule(dir + "/latchwork.mod", error)) return false;
  std::vector<std::uint8_t> text(Bytes(Block::ScrollText).begin(),
                                 Bytes(Block::ScrollText).begin() + kScrollTextCharacters);
  text.push_back('\n');
  return WriteFile(dir + "/ScrollText.txt", text, error);
}

int RunExports(const Options& o) {
  std::string error;
  if (!o.export_module_path.empty()) {
    if (!ExportModule(o.export_module_path, error)) {
      std::fprintf(stderr, "latchwork: %s\n", error.c_str());
      return kExitFailure;
    }
    std::fprintf(stderr, "latchwork: wrote %s (%zu bytes)\n", o.export_module_path.c_str(),
                 ModuleFile().size());
  }
  if (!o.export_assets_dir.empty()) {
    if (!ExportAssets(o.export_assets_dir, error)) {
      std::fprintf(stderr, "latchwork: %s\n", error.c_str());
      return kExitFailure;
    }
    std::uint64_t bytes = 0;
    for (const std::string& name : ExportedAssetNames()) {
      bytes += FileBytes(o.export_assets_dir + "/" + name);
    }
    std::fprintf(stderr, "latchwork: wrote %zu files into %s (%llu bytes)\n",
                 ExportedAssetNames().size(), o.export_assets_dir.c_str(),
                 static_cast<unsigned long long>(bytes));
  }
  return 0;
}

}  // namespace host
