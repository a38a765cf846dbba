// The committed blocks against the layouts and value ranges the scenes rely on. A block that
// breaks them shows wrong colours or carries into neighbouring pixels without failing, so these
// tests are the only place such a fault gets caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "assets/stored_blocks.h"

namespace {

using assets::Block;

std::span<const std::uint8_t> Bytes(Block block) {
  return assets::Stored(block).bytes;
}

std::span<const std::uint8_t> Part(Block block, std::size_t offset, std::size_t size) {
  return Bytes(block).subspan(offset, size);
}

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Which character each 32 x 32 font cell holds; '~' marks a cell no code uses. '[' shares the
// blank's cell.
constexpr std::array<std::string_view, 6> kGlyphGrid = {
    "~!\"*_+#`()", " ],-.&0123", "456789:;~~", "~?~ABCDEFG", "HIJKLMNOPQ", "RSTUVWXYZ~",
};

bool HasGlyph(char c) {
  if (c == '[') return true;
  return std::any_of(kGlyphGrid.begin(), kGlyphGrid.end(),
                     [c](std::string_view row) { return c != '~' && row.find(c) != row.npos; });
}

TEST(AssetContent, BlocksHaveTheirSizes) {
  struct Case {
    Block block;
    std::size_t size;
  };
  const Case cases[] = {
      {Block::LogoBlock, 64768},         {Block::FontBlock, 64000},
      {Block::MaskBlock, 64016},         {Block::WaveBlock, 64784},
      {Block::TextureBlock, 65024},      {Block::ModuleSongBlock, 27712},
      {Block::ModuleSampleBlock, 50064}, {Block::ScrollText, 1526},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(c.block).size(), c.size) << assets::Stored(c.block).name;
  }
}

TEST(AssetContent, FillBytesAreZero) {
  struct Case {
    Block block;
    std::size_t from, to;
  };  // inclusive
  const Case cases[] = {
      {Block::MaskBlock, 64000, 64015},
      {Block::WaveBlock, 64000, 64000},
      {Block::WaveBlock, 64769, 64783},
      {Block::ScrollText, 1514, 1525},
  };
  for (const Case& c : cases) {
    for (std::size_t i = c.from; i <= c.to; ++i) {
      EXPECT_EQ(Bytes(c.block)[i], 0) << assets::Stored(c.block).name << " byte " << i;
    }
  }
}

TEST(AssetContent, PalettesStayWithinTheDacRange) {
  struct Case {
    Block block;
    std::size_t offset;
    int largest;
  };
  const Case cases[] = {
      {Block::LogoBlock, assets::kLogoPaletteOffset, 60},
      {Block::WaveBlock, assets::kPlasmaPaletteOffset, 62},
      {Block::TextureBlock, assets::kTexturePaletteOffset, 60},
  };
  for (const Case& c : cases) {
    const auto pal = Part(c.block, c.offset, assets::kPaletteSize);
    EXPECT_EQ(*std::max_element(pal.begin(), pal.end()), c.largest) << assets::Stored(c.block).name;
    EXPECT_EQ(*std::min_element(pal.begin(), pal.end()), 0) << assets::Stored(c.block).name;
  }
}

bool EntryIsBlack(std::span<const std::uint8_t> pal, int entry) {
  return pal[3 * entry] == 0 && pal[3 * entry + 1] == 0 && pal[3 * entry + 2] == 0;
}

TEST(AssetContent, LogoKeepsToItsColoursAndRows) {
  const auto pic = Part(Block::LogoBlock, 0, assets::kPictureSize);
  const auto pal = Part(Block::LogoBlock, assets::kLogoPaletteOffset, assets::kPaletteSize);
  std::set<int> used;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int c = pic[y * kWidth + x];
      if (c == 0) continue;
      used.insert(c);
      ASSERT_TRUE(c >= 13 && c <= 243) << "colour " << c << " at " << x << "," << y;
      ASSERT_TRUE(y >= 3 && y <= 153) << "lettering outside its rows at " << x << "," << y;
    }
  }
  EXPECT_GT(used.size(), 150u) << "the logo should use its colours for smooth shading";
  EXPECT_TRUE(EntryIsBlack(pal, 0));
  for (int e = 244; e < 256; ++e) EXPECT_TRUE(EntryIsBlack(pal, e)) << "entry " << e;
}

TEST(AssetContent, FontCellsFollowTheGlyphMap) {
  const auto pic = Part(Block::FontBlock, 0, assets::kPictureSize);
  for (std::size_t i = 0; i < pic.size(); ++i) {
    ASSERT_LE(pic[i], 12) << "font colour out of 0..12 at byte " << i;
  }
  for (int i = 192 * kWidth; i < kHeight * kWidth; ++i) ASSERT_EQ(pic[i], 0) << "byte " << i;

  for (int k = 0; k < 6; ++k) {
    for (int j = 0; j < 10; ++j) {
      const char c = kGlyphGrid[k][j];
      int ink = 0;
      int edge = 0;
      for (int v = 0; v < 32; ++v) {
        for (int u = 0; u < 32; ++u) {
          if (pic[(32 * k + v) * kWidth + 32 * j + u] == 0) continue;
          ++ink;
          if (u == 0 || u == 31 || v == 0 || v == 31) ++edge;
        }
      }
      const bool empty = c == '~' || c == ' ';
      EXPECT_EQ(ink == 0, empty) << "cell " << j << "," << k << " ('" << c << "')";
      EXPECT_EQ(edge, 0) << "cell " << j << "," << k << " touches its border";
    }
  }
}

TEST(AssetContent, MaskIsTwoValuedInsideItsBox) {
  const auto mask = Part(Block::MaskBlock, 0, assets::kPictureSize);
  int inside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int m = mask[y * kWidth + x];
      ASSERT_TRUE(m == 0 || m == 128) << "value " << m << " at " << x << "," << y;
      if (m == 0) continue;
      ++inside;
      ASSERT_TRUE(y >= 65 && y <= 127 && x >= 1 && x <= 315)
          << "shape outside at " << x << "," << y;
    }
  }
  EXPECT_GT(inside, 2000);
}

TEST(AssetContent, TextureKeepsToItsColoursAndArtRows) {
  const auto tex = Part(Block::TextureBlock, 0, assets::kTextureRows * assets::kTextureRowBytes);
  for (std::size_t row = 0; row < assets::kTextureRows; ++row) {
    bool any = false;
    for (std::size_t col = 0; col < assets::kTextureRowBytes; ++col) {
      const int c = tex[row * assets::kTextureRowBytes + col];
      ASSERT_LE(c, 31) << "colour at row " << row << " column " << col;
      any |= c != 0;
      if (row >= 194) {
        ASSERT_EQ(c, 0) << "row " << row << " column " << col;
      }
    }
    if (row >= 2 && row < 192) {
      EXPECT_TRUE(any) << "art row " << row << " is empty";
    }
  }
}

TEST(AssetContent, ScrollTextHasItsLengthEndAndCharacters) {
  const auto bytes = Bytes(Block::ScrollText);
  const std::string text(bytes.begin(), bytes.begin() + 1513);
  EXPECT_EQ(bytes[1513], 0x1A);

  const std::string expected = " !(),-.012345679:?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::set<char> allowed(expected.begin(), expected.end());
  const std::set<char> used(text.begin(), text.end());
  EXPECT_EQ(used, allowed);
  EXPECT_EQ(used.size(), 44u);
  for (char c : text) EXPECT_TRUE(HasGlyph(c)) << "no glyph for '" << c << "'";

  EXPECT_EQ(text.substr(text.size() - 10), " . . . . .");
  EXPECT_NE(text.front(), ' ');
  // Blanks come singly within a section and in runs of 5..35 between sections.
  int sections = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    const std::size_t run = j - i;
    EXPECT_TRUE(run == 1 || (run >= 5 && run <= 35)) << "run of " << run << " at " << i;
    sections += run > 1;
    i = j;
  }
  EXPECT_GE(sections, 5);
}

int Wave(int offset) {
  return Bytes(Block::WaveBlock)[offset];
}

TEST(AssetContent, WaveLayerIsTriangleRingsAroundTheCentre) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x - 158.5, y - 99.5);
      const int n = static_cast<int>(std::floor(d + 0.5)) % 28;
      const int expected = 1 + (n <= 14 ? n : 28 - n);
      ASSERT_EQ(Wave(y * kWidth + x), expected) << x << "," << y;
    }
  }
}

TEST(AssetContent, PlasmaPaletteFollowsItsRule) {
  const auto pal = Part(Block::WaveBlock, assets::kPlasmaPaletteOffset, assets::kPaletteSize);
  for (int i = 0; i < 256; ++i) {
    std::array<int, 3> rgb = {0, 0, 0};
    if (i >= 1 && i <= 16) rgb = {64 - 2 * i, 0, 2 * i};
    if (i >= 17 && i <= 32) rgb = {2 * i - 2, 0, 66 - 2 * i};
    if (i >= 127 && i <= 166) rgb = {i - 126, i - 126, i - 126};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[3 * i + c], rgb[c]) << "entry " << i << "." << c;
  }
}

TEST(AssetContent, PlasmaCornerPixelOfFirstAndLastFrame) {
  const int mask0 = Bytes(Block::MaskBlock)[0];
  EXPECT_EQ(Wave(48075) + Wave(24107) + mask0, 17);
  EXPECT_EQ(Wave(2024) + Wave(33299) + mask0, 6);
}

}  // namespace
