// Pitch in numbers, two ways: the lag at which a tone repeats itself, for a sample heard alone,
// and the strongest frequency in a narrow band, for one part heard inside the whole mix.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace song_test {

inline double Cents(double hz, double reference_hz) {
  return 1200.0 * std::log2(hz / reference_hz);
}

// The correlation of x with itself `lag` samples later, 1 for a perfect repeat.
inline double SelfSimilarity(std::span<const double> x, std::size_t lag) {
  double across = 0, early = 0, late = 0;
  for (std::size_t i = 0; i + lag < x.size(); ++i) {
    across += x[i] * x[i + lag];
    early += x[i] * x[i];
    late += x[i + lag] * x[i + lag];
  }
  return across / std::sqrt(early * late);
}

struct Repeat {
  double period = 0;      // in samples, to a fraction of one
  double similarity = 0;  // at the best whole lag
};

// The lag in [shortest, longest] at which x repeats best, refined between whole lags by the
// parabola through the best one and its neighbours.
inline Repeat BestRepeat(std::span<const double> x, std::size_t shortest, std::size_t longest) {
  std::size_t best = shortest;
  double best_value = -2;
  for (std::size_t lag = shortest; lag <= longest; ++lag) {
    const double v = SelfSimilarity(x, lag);
    if (v > best_value) best = lag, best_value = v;
  }
  Repeat repeat{static_cast<double>(best), best_value};
  if (best > shortest && best < longest) {
    const double before = SelfSimilarity(x, best - 1);
    const double after = SelfSimilarity(x, best + 1);
    const double curve = before - 2 * best_value + after;
    if (curve < 0) repeat.period += 0.5 * (before - after) / curve;
  }
  return repeat;
}

// The frequency in [lowest_hz, highest_hz], on a grid of step_hz, at which x under a Hann window
// holds the most energy.
inline double StrongestFrequency(std::span<const double> x, double rate_hz, double lowest_hz,
                                 double highest_hz, double step_hz) {
  std::vector<double> windowed(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    windowed[i] *= 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(i) + 0.5) / n);
  double best_hz = lowest_hz;
  double best_energy = -1;
  for (double hz = lowest_hz; hz <= highest_hz; hz += step_hz) {
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz / rate_hz);
    std::complex<double> sum = 0, phasor = 1;
    for (const double v : windowed) sum += v * phasor, phasor *= turn;
    if (std::norm(sum) > best_energy) best_hz = hz, best_energy = std::norm(sum);
  }
  return best_hz;
}

}  // namespace song_test
