// Where the latch copies of the glyphs read and write in the 640-pixel layout.
#include "vga/glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "probe.h"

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
  vga::DrawGlyph(machine, code, x, y);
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
    vga::CopyBlock(machine, c.src_x, c.src_y, c.width, c.height, c.dst_x, c.dst_y);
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

}  // namespace
