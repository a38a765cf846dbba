// One axis of an area-averaging scale from `from` pixels to `to`: output index o covers source
// span [o * from / to, (o + 1) * from / to), each source index it touches weighted by how much of
// it is covered. The picture scalers (the window's and the stills' RGB, the video's YUV) share it.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

inline constexpr int kScaleWeightOne = 256;

struct ScaleAxis {
  int from = 0;
  int to = 0;
  // For each output index, the first source index it covers and the weights (out of 256) of the
  // `taps` source indices from there on; every output index has the same number of taps, some of
  // them zero, so the loops over them have a fixed length.
  int taps = 0;
  std::vector<int> first;
  std::vector<std::uint16_t> weights;  // `taps` an output index

  // Throws std::invalid_argument when an output index would need more than `most_taps`.
  static ScaleAxis Make(int from, int to, int most_taps);
};

}  // namespace host
