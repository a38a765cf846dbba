// A test picture of width x height pixels of R, G, B: colour_at(x, y, c) gives channel c.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host_test {

inline std::vector<std::uint8_t> RgbFrame(int width, int height, auto colour_at) {
  std::vector<std::uint8_t> rgb(std::size_t{3} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * width + x) * 3 + c] = colour_at(x, y, c);
    }
  }
  return rgb;
}

}  // namespace host_test
