// Lines of text drawn with the video BIOS's own character set (8 x 16 dots, code page 437) onto a
// dark, half-clear panel: a picture with alpha that a front end lays over the intro's picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct TextPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // R, G, B, A a pixel, row after row
};

TextPicture DrawTextPicture(const std::vector<std::string>& lines);

}  // namespace host
