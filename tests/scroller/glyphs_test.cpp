// Where the latch copies of the glyphs read and write in the 640-pixel layout, and which cell of
// the font picture every character code draws.
#include "vga/glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/stored_blocks.h"
#include "probe.h"
#include "vga/unchained.h"

namespace {

using scroller_test::Event;
using scroller_test::Probe;

// One byte move: where it was read and where it was written, as offsets in the window.
using Move = std::pair<std::uint32_t, std::uint32_t>;

std::vector<Move> MovesOf(const std::vector<Event>& events) {
  std::vector<Move> moves;
  std::uint32_t read = ~0u;
  for (const Event& e : events) {
    if (e.kind == Event::kWindowRead) {
      EXPECT_EQ(read, ~0u) << "two reads without a write";
      read = e.address;
    } else if (e.kind == Event::kWindowWrite) {
      EXPECT_NE(read, ~0u) << "a write without a read";
      moves.emplace_back(read, e.address);
      read = ~0u;
    }
  }
  return moves;
}

// Rows of `bytes` moves, row i from src_row + i to dst_row + i, offsets of the 160-byte rows.
std::vector<Move> Rows(int rows, int bytes, std::uint32_t src, std::uint32_t dst) {
  std::vector<Move> moves;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < bytes; ++j) {
      moves.emplace_back((src + i * 160 + j) & 0xFFFF, (dst + i * 160 + j) & 0xFFFF);
    }
  }
  return moves;
}

std::vector<Move> Draw(std::uint16_t code, std::uint16_t x, std::uint16_t y) {
  pc::Machine machine;
  Probe probe(machine);
  vga::DrawGlyph(machine.face(), code, x, y);
  return MovesOf(probe.events);
}

TEST(Glyphs, DrawGlyphCopiesTheCellRowByRowToTheFourPixelGroup) {
  struct Case {
    std::uint16_t code, x, y;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      // "A" lives at (416, 96).
      {0x41, 352, 200, Rows(32, 8, 96 * 160 + 104, 200 * 160 + 88)},
      {0x41, 353, 200, Rows(32, 8, 96 * 160 + 104, 200 * 160 + 88)},
      // Column 640 is column 0 of the next row.
      {0x41, 640, 200, Rows(32, 8, 96 * 160 + 104, 201 * 160)},
      // Only the low byte names the character; the blank shares its cell with "[".
      {0x120, 0, 250, Rows(32, 8, 32 * 160 + 80, 250 * 160)},
      {0x5B, 0, 250, Rows(32, 8, 32 * 160 + 80, 250 * 160)},
      {0x5A, 32, 0, Rows(32, 8, 160 * 160 + 144, 8)},
      {0x61, 32, 200, {}},
      {0x1A, 32, 200, {}},
      {0x00, 32, 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(Draw(c.code, c.x, c.y), c.moves);
  }
}

TEST(Glyphs, CopyBlockTakesHeightPlusOneRowsOfWholeGroupsWithWrappingOffsets) {
  struct Case {
    std::uint16_t src_x, src_y, width, height, dst_x, dst_y;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {320, 0, 32, 0, 0, 200, Rows(1, 8, 80, 200 * 160)},
      {320, 0, 3, 31, 0, 200, {}},
      {322, 0, 7, 1, 5, 200, Rows(2, 1, 80, 200 * 160 + 1)},
      // Row 410 starts at 65600, which is 64 in sixteen bits.
      {636, 409, 8, 1, 0, 0, Rows(2, 2, 409 * 160 + 159, 0)},
  };
  for (const Case& c : cases) {
    pc::Machine machine;
    Probe probe(machine);
    vga::CopyBlock(machine.face(), c.src_x, c.src_y, c.width, c.height, c.dst_x, c.dst_y);
    EXPECT_EQ(MovesOf(probe.events), c.moves)
        << c.src_x << "," << c.src_y << " " << c.width << "x" << c.height;
  }
}

TEST(Glyphs, MapCoversExactlyTheBlankDigitsCapitalsAndItsPunctuation) {
  std::string expected = " !\"#&()*+,-.:;?[]_`";
  for (char c = '0'; c <= '9'; ++c) expected += c;
  for (char c = 'A'; c <= 'Z'; ++c) expected += c;
  for (int code = 0; code < 256; ++code) {
    const bool listed = expected.find(static_cast<char>(code)) != std::string::npos && code != 0;
    EXPECT_EQ(vga::FindGlyph(static_cast<std::uint8_t>(code)).has_value(), listed) << code;
  }
}

// The font picture as it is drawn, ten cells across and six down, each cell named by the
// character whose art it holds; '@' marks a cell that no code uses. '[' has no art of its own
// and shares the blank's empty cell.
constexpr std::array<std::string_view, 6> kFontGrid = {
    "@!\"*_+#`()",  //
    " ],-.&0123",   //
    "456789:;@@",   //
    "@?@ABCDEFG",   //
    "HIJKLMNOPQ",   //
    "RSTUVWXYZ@",   //
};

constexpr int kCell = 32;
constexpr std::uint8_t kUntouched = 0xEE;  // no colour of the font

struct GridPlace {
  int column, row;
};

std::optional<GridPlace> PlaceInGrid(char c) {
  if (c == '[') c = ' ';
  if (c == '@' || c == '\0') return std::nullopt;
  for (int row = 0; row < 6; ++row) {
    const std::size_t column = kFontGrid[row].find(c);
    if (column != std::string_view::npos) return GridPlace{static_cast<int>(column), row};
  }
  return std::nullopt;
}

std::uint8_t FontPixel(GridPlace cell, int x, int y) {
  const auto font = assets::Stored(assets::Block::FontBlock).bytes;
  return font[static_cast<std::size_t>((cell.row * kCell + y) * 320 + cell.column * kCell + x)];
}

bool CellHasArt(GridPlace cell) {
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (FontPixel(cell, x, y) != 0) return true;
    }
  }
  return false;
}

// Every cell of the picture holds art exactly when the grid names a visible character there.
TEST(Glyphs, TheFontPictureHoldsArtInEveryNamedCellAndNowhereElse) {
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 10; ++column) {
      const char c = kFontGrid[row][column];
      EXPECT_EQ(CellHasArt({column, row}), c != '@' && c != ' ')
          << "cell " << column << "," << row << " '" << c << "'";
    }
  }
}

// With the font where the scroller puts it, every code draws its own cell of the picture, and a
// code without one leaves the destination alone.
TEST(Glyphs, EveryCodeDrawsItsOwnCellOfTheFontPicture) {
  pc::Machine machine;
  vga::VgaLayer layer(machine.face());
  vga::Unchained screen(layer);
  screen.SetWideUnchained();
  const auto font = assets::Stored(assets::Block::FontBlock).bytes;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      screen.PutPixelX(static_cast<std::uint16_t>(320 + x), static_cast<std::uint16_t>(y),
                       font[static_cast<std::size_t>(y * 320 + x)]);
    }
  }
  const auto pixel = [&](int x, int y) {
    machine.Out16(vga::kGraphicsPort, static_cast<std::uint16_t>(0x04 | (x & 3) << 8));
    return machine.memory().Read8(0xA0000u + static_cast<std::uint32_t>(y * 160 + x / 4));
  };
  constexpr int kDestY = 250;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        screen.PutPixelX(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(kDestY + y),
                         kUntouched);
      }
    }
    screen.LatchCopyOn();
    vga::DrawGlyph(machine.face(), static_cast<std::uint16_t>(code), 0, kDestY);
    screen.LatchCopyOff();
    const std::optional<GridPlace> cell = PlaceInGrid(static_cast<char>(code));
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        ASSERT_EQ(int{pixel(x, kDestY + y)}, int{cell ? FontPixel(*cell, x, y) : kUntouched})
            << "pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
