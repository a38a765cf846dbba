#include "host/core/text_picture.h"

#include <algorithm>

#include "pc/vga/character_rom.h"

namespace host {

namespace {
constexpr int kGlyphWidth = 8;
constexpr int kMargin = 4;
constexpr std::uint8_t kPanelAlpha = 176;
constexpr std::uint8_t kInk = 0xFF;
}  // namespace

TextPicture DrawTextPicture(const std::vector<std::string>& lines) {
  std::size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  TextPicture picture;
  picture.width = static_cast<int>(columns) * kGlyphWidth + 2 * kMargin;
  picture.height = static_cast<int>(lines.size()) * pc::kGlyphLines + 2 * kMargin;
  picture.rgba.assign(std::size_t{4} * picture.width * picture.height, 0);
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = kPanelAlpha;
  const auto font = pc::Cp437Font8x16();
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t column = 0; column < lines[row].size(); ++column) {
      const auto glyph =
          font.subspan(std::size_t{pc::kGlyphLines} * static_cast<std::uint8_t>(lines[row][column]),
                       pc::kGlyphLines);
      for (int line = 0; line < pc::kGlyphLines; ++line) {
        const int y = kMargin + static_cast<int>(row) * pc::kGlyphLines + line;
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
          if ((glyph[line] & (0x80 >> dot)) == 0) continue;
          const int x = kMargin + static_cast<int>(column) * kGlyphWidth + dot;
          std::uint8_t* p = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
          p[0] = p[1] = p[2] = kInk;
          p[3] = 0xFF;
        }
      }
    }
  }
  return picture;
}

}  // namespace host
