#include "host/asset_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/stored_blocks.h"
#include "host_test_support.h"

namespace {

using assets::Block;
using host_test::ReadFile;
using host_test::TempDir;

std::string Bytes(Block block) {
  const auto bytes = assets::Stored(block).bytes;
  return {bytes.begin(), bytes.end()};
}

// The colour the display shows for palette entry `index` of the palette at `offset` in `block`.
std::array<std::uint8_t, 3> Shown(Block block, std::size_t offset, std::uint8_t index) {
  const auto dac = assets::Stored(block).bytes.subspan(offset + 3u * index, 3);
  return {host::WidenDacComponent(dac[0]), host::WidenDacComponent(dac[1]),
          host::WidenDacComponent(dac[2])};
}

TEST(AssetExport, WidensSixBitComponentsAsTheDisplayDoes) {
  EXPECT_EQ(host::WidenDacComponent(0), 0);
  EXPECT_EQ(host::WidenDacComponent(1), 4);
  EXPECT_EQ(host::WidenDacComponent(32), 130);
  EXPECT_EQ(host::WidenDacComponent(63), 255);
}

TEST(AssetExport, WritesEveryAssetIntoAFreshDirectory) {
  TempDir scratch;
  const std::string dir = scratch / "made/by/export";
  const auto run = host_test::RunLatchwork("--export-assets '" + dir + "'");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(run.standard_output.empty());

  for (Block block : assets::kAllBlocks) {
    const std::string name(assets::Stored(block).name);
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(dir + "/" + name + ".bin"), Bytes(block));
  }
  EXPECT_EQ(ReadFile(dir + "/LogoBlock.bin").size(), assets::kLogoBlockSize);
  EXPECT_EQ(ReadFile(dir + "/ScrollText.bin").size(), assets::kScrollTextSize);

  const std::string module = ReadFile(dir + "/latchwork.mod");
  ASSERT_EQ(module.size(), 77764u);
  EXPECT_EQ(module, Bytes(Block::ModuleSongBlock).substr(0, 27708) +
                        Bytes(Block::ModuleSampleBlock).substr(0, 50056));
  const auto module_run = host_test::RunLatchwork("--export-module '" + (scratch / "m.mod") + "'");
  ASSERT_EQ(module_run.exit_code, 0) << module_run.standard_error;
  EXPECT_EQ(ReadFile(scratch / "m.mod"), module);

  EXPECT_EQ(ReadFile(dir + "/ScrollText.txt"), Bytes(Block::ScrollText).substr(0, 1513) + "\n");

  struct Picture {
    const char* file;
    Block pixels;
    int width, height;
    Block palette;
    std::size_t palette_offset;
  };
  const Picture pictures[] = {
      {"LogoPicture.png", Block::LogoBlock, 320, 200, Block::LogoBlock, 64000},
      {"FontPicture.png", Block::FontBlock, 320, 200, Block::LogoBlock, 64000},
      {"MaskLayer.png", Block::MaskBlock, 320, 200, Block::WaveBlock, 64001},
      {"WaveLayer.png", Block::WaveBlock, 320, 200, Block::WaveBlock, 64001},
      {"RotozoomTexture.png", Block::TextureBlock, 256, 251, Block::TextureBlock, 64256},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    const auto png = host_test::DecodePng(dir + "/" + p.file);
    ASSERT_EQ(png.width, p.width);
    ASSERT_EQ(png.height, p.height);
    const auto pixels = assets::Stored(p.pixels).bytes;
    for (const auto& [x, y] : {std::pair{0, 0},
                               {p.width / 2, p.height / 3},
                               {p.width - 1, p.height - 1},
                               {p.width / 3, p.height / 2},
                               {17, 90}}) {
      const std::uint8_t index = pixels[static_cast<std::size_t>(y * p.width + x)];
      // The mask shows as what it means, black and white; the others through their palettes.
      const auto want =
          p.pixels == Block::MaskBlock
              ? std::array<std::uint8_t, 3>{index ? std::uint8_t{0xFF} : std::uint8_t{0},
                                            index ? std::uint8_t{0xFF} : std::uint8_t{0},
                                            index ? std::uint8_t{0xFF} : std::uint8_t{0}}
              : Shown(p.palette, p.palette_offset, index);
      const std::size_t at = static_cast<std::size_t>(y * p.width + x) * 3;
      EXPECT_EQ((std::array{png.rgb[at], png.rgb[at + 1], png.rgb[at + 2]}), want)
          << "pixel " << x << "," << y << " colour " << int{index};
    }
  }
}

TEST(AssetExport, ReplacesAnExistingFileWhole) {
  TempDir dir;
  { std::ofstream(dir / "latchwork.mod") << std::string(200000, 'x'); }
  ASSERT_EQ(host_test::RunLatchwork("--export-assets '" + dir.path().string() + "'").exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "latchwork.mod").size(), 77764u);
}

TEST(AssetExport, RefusesADirectoryItCannotWriteBeforeWritingAnything) {
  TempDir scratch;
  { std::ofstream(scratch / "plain-file") << "x"; }
  std::filesystem::create_directory(scratch / "read-only");
  ::chmod((scratch / "read-only").c_str(), 0555);
  const bool root = ::geteuid() == 0;  // root writes anywhere; a regular file stops everyone
  for (const std::string& dir : {scratch / "plain-file/assets",
                                 root ? scratch / "plain-file" : scratch / "read-only/assets"}) {
    SCOPED_TRACE(dir);
    const auto run = host_test::RunLatchwork("--export-assets '" + dir + "'");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find(dir.substr(0, dir.find("/assets"))), std::string::npos)
        << run.standard_error;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "read-only"));
}

}  // namespace
