#include "host/core/scale_axis.h"

#include <algorithm>
#include <cmath>

#include "pc/fault.h"

namespace host {

// The weights are rounded so that every output index's add up to exactly 256, and a flat picture
// stays flat.
ScaleAxis ScaleAxis::Make(int from, int to, int most_taps) {
  ScaleAxis axis;
  axis.from = from;
  axis.to = to;
  const double step = static_cast<double>(from) / to;
  std::vector<std::vector<int>> all;
  for (int o = 0; o < to; ++o) {
    const double begin = o * step;
    const double end = begin + step;
    const int first = static_cast<int>(std::floor(begin));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    std::vector<int> w;
    int total = 0;
    for (int s = first; s <= last; ++s) {
      const double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      w.push_back(static_cast<int>(std::lround(cover / step * kScaleWeightOne)));
      total += w.back();
    }
    *std::max_element(w.begin(), w.end()) += kScaleWeightOne - total;
    axis.first.push_back(first);
    axis.taps = std::max(axis.taps, static_cast<int>(w.size()));
    all.push_back(std::move(w));
  }
  if (axis.taps > most_taps) throw pc::Fault("the picture is too small for the frame");
  // Taps past the source's end are moved to its front, with weight 0 where they do not count.
  for (int o = 0; o < to; ++o) {
    std::vector<int>& w = all[o];
    int& first = axis.first[o];
    while (static_cast<int>(w.size()) < axis.taps) {
      if (first + axis.taps <= from) {
        w.push_back(0);
      } else {
        w.insert(w.begin(), 0);
        --first;
      }
    }
    for (int v : w) axis.weights.push_back(static_cast<std::uint16_t>(v));
  }
  return axis;
}

const ScaleAxis& ScaleAxes::For(int from, int to) {
  for (const ScaleAxis& a : made_) {
    if (a.from == from && a.to == to) return a;
  }
  made_.push_back(ScaleAxis::Make(from, to, most_taps_));
  return made_.back();
}

}  // namespace host
