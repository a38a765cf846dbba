// One axis of an area-averaging scale from `from` pixels to `to`: output index o covers source
// span [o * from / to, (o + 1) * from / to), each source index it touches weighted by how much of
// it is covered. The picture scalers (the window's and the stills' RGB, the video's YUV) share it.
#pragma once

#include <cstdint>
#include <deque>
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

// The axes a scaler has met, each made once; what For returns stays where it is as more are made.
class ScaleAxes {
 public:
  explicit ScaleAxes(int most_taps) : most_taps_(most_taps) {}
  const ScaleAxis& For(int from, int to);

 private:
  int most_taps_;
  std::deque<ScaleAxis> made_;
};

// Calls fn.template operator()<N>() with N = taps, so that the loops over an axis's taps have a
// length the compiler knows; kMostTaps is the most an axis was allowed when it was made.
template <int kMostTaps, typename Fn>
void WithTaps(int taps, Fn&& fn) {
  if constexpr (kMostTaps > 1) {
    if (taps < kMostTaps) return WithTaps<kMostTaps - 1>(taps, fn);
  }
  fn.template operator()<kMostTaps>();
}

}  // namespace host
