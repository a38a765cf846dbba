// The pitched samples in tune: played at the rate module players give period 428 (C-2), each
// sounds a C, so that every written note is the note heard. Measured on the committed blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pitch_measures.h"
#include "song_blocks.h"
#include "sound/module_format.h"

namespace {

constexpr double kC2RateHz = 8363;
constexpr double kMiddleCHz = 261.6256;  // C4, equal temperament from A4 = 440 Hz
// A one-shot sample is measured from the end of its attack on.
constexpr double kAttackSeconds = 0.02;

struct Tuning {
  std::size_t slot;
  const char* name;
  double c_hz;  // the C that the name "C-2" sounds as on this instrument
};

constexpr Tuning kTunings[] = {
    {4, "bass", kMiddleCHz / 4},  {5, "lead", kMiddleCHz}, {6, "pad", kMiddleCHz / 2},
    {7, "pluck", kMiddleCHz / 2}, {8, "bell", kMiddleCHz},
};

TEST(SampleTuning, EachPitchedSampleSoundsItsCAtTheRateOfC2) {
  for (const Tuning& tuning : kTunings) {
    SCOPED_TRACE(tuning.name);
    const auto record = sound::ReadSampleRecord(song_test::SongBytes(), tuning.slot);
    const auto bytes = song_test::SampleData(tuning.slot);
    const std::size_t from = record.Loops() ? 2u * record.loop_start_words
                                            : static_cast<std::size_t>(kAttackSeconds * kC2RateHz);
    std::vector<double> body;
    for (std::size_t i = from; i < bytes.size(); ++i)
      body.push_back(static_cast<std::int8_t>(bytes[i]));

    // Lags within a fifth either way: a semitone off shows, an octave cannot be mistaken for it.
    const double expected = kC2RateHz / tuning.c_hz;
    const auto repeat = song_test::BestRepeat(body, static_cast<std::size_t>(expected / 1.5),
                                              static_cast<std::size_t>(expected * 1.5));
    EXPECT_GT(repeat.similarity, 0.9) << "no steady pitch";
    EXPECT_NEAR(song_test::Cents(kC2RateHz / repeat.period, tuning.c_hz), 0.0, 5.0);
    if (record.Loops()) {
      // A loop that ends part-way through a cycle jumps in phase every time it comes round.
      const double cycles = static_cast<double>(body.size()) / repeat.period;
      EXPECT_NEAR(cycles, std::round(cycles), 0.05);
    }
  }
}

}  // namespace
