// The intro's song as the player will meet it: the two linked blocks read through the module
// format, held to what the loader and the row sequencer take for granted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "song_blocks.h"
#include "sound/module_format.h"

namespace {

using song_test::SampleBytes;
using song_test::SampleData;
using song_test::SongBytes;
using sound::Cell;

constexpr std::size_t kPatterns = 13;
constexpr std::size_t kSampleBytes = 50056;
constexpr std::size_t kModuleBytes = 77764;
constexpr std::array<std::uint8_t, 22> kOrder = {0, 1, 2,  3, 3, 3, 4, 5, 5, 6, 7,
                                                 7, 7, 12, 5, 8, 3, 9, 3, 9, 7, 10};

// Tracker periods at finetune 0, C-1 to B-3.
constexpr std::array<std::uint16_t, 36> kTrackerPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

struct Located {
  std::size_t pattern, row, channel;
  Cell cell;
};

std::vector<Located> AllCells() {
  std::vector<Located> cells;
  for (std::size_t p = 0; p < kPatterns; ++p)
    for (std::size_t r = 0; r < sound::kRowsPerPattern; ++r)
      for (std::size_t k = 0; k < sound::kChannels; ++k)
        cells.push_back({p, r, k, sound::ReadCell(SongBytes(), p, r, k)});
  return cells;
}

std::vector<Cell> Row(std::size_t pattern, std::size_t row) {
  std::vector<Cell> cells;
  for (std::size_t k = 0; k < sound::kChannels; ++k)
    cells.push_back(sound::ReadCell(SongBytes(), pattern, row, k));
  return cells;
}

bool Has(const std::vector<Cell>& row, std::uint16_t period, std::uint8_t effect,
         std::uint8_t parameter) {
  return std::any_of(row.begin(), row.end(), [&](const Cell& c) {
    return c.period == period && c.effect == effect && c.parameter == parameter;
  });
}

// --- the format reader on bytes made up for it ---

TEST(ModuleFormat, DecodesCellFieldsAcrossTheirSplitBytes) {
  // Sample 18 has its high nibble in b0 beside the period's top bits, its low nibble in b2.
  const std::array<std::uint8_t, 4> bytes = {0x11, 0xAC, 0x2C, 0x20};
  const Cell cell = sound::DecodeCell(bytes);
  EXPECT_EQ(cell.period, 428);
  EXPECT_EQ(cell.sample, 18);
  EXPECT_EQ(cell.effect, 0xC);
  EXPECT_EQ(cell.parameter, 0x20);
}

TEST(ModuleFormat, LoopsOnlyFromTenBytes) {
  for (auto [words, loops] : {std::pair{1, false}, {4, false}, {5, true}, {7045, true}}) {
    sound::SampleRecord record;
    record.loop_length_words = static_cast<std::uint16_t>(words);
    EXPECT_EQ(record.Loops(), loops) << words << " words";
  }
}

TEST(ModuleFormat, PeriodToNoteAsThePlayerScans) {
  for (auto [period, note] : {std::pair{1712, 2},
                              {1078, 10},
                              {1017, 10},
                              {856, 13},
                              {428, 25},
                              {339, 29},
                              {214, 37},
                              {58, 59},
                              {57, 60},
                              {1, 60}}) {
    EXPECT_EQ(sound::PeriodToNote(static_cast<std::uint16_t>(period)), note) << period;
  }
}

TEST(ModuleFormat, TrackerPeriodsFallOnTheirOwnNotes) {
  // C-1 is note 13, and each semitone up must be the next note, or the tune plays out of key.
  for (std::size_t i = 0; i < kTrackerPeriods.size(); ++i)
    EXPECT_EQ(sound::PeriodToNote(kTrackerPeriods[i]), 13 + static_cast<int>(i))
        << kTrackerPeriods[i];
  EXPECT_EQ(sound::kFrequencyTable[25], 8979);
  EXPECT_EQ(sound::kFrequencyTable[37], 17959);
}

// --- the song's layout ---

TEST(SongModule, BlocksHaveTheirSizesAndZeroTails) {
  const auto song = SongBytes();
  const auto samples = SampleBytes();
  ASSERT_EQ(song.size(), 27712u);
  ASSERT_EQ(samples.size(), 50064u);
  EXPECT_TRUE(std::all_of(song.end() - 4, song.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(samples.end() - 8, samples.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(sound::TotalSampleBytes(song), kSampleBytes);
  EXPECT_EQ(sound::PatternCount(kModuleBytes, sound::TotalSampleBytes(song)), kPatterns);
}

TEST(SongModule, HeaderHoldsTagLengthAndOrder) {
  const auto song = SongBytes();
  const auto tag = sound::Tag(song);
  EXPECT_EQ(std::string(tag.begin(), tag.end()), "8CHN");
  EXPECT_EQ(sound::SongLength(song), kOrder.size());
  EXPECT_TRUE(sound::RestartPosition(song) == 0 || sound::RestartPosition(song) == 127);
  const auto order = sound::OrderTable(song);
  EXPECT_TRUE(std::equal(kOrder.begin(), kOrder.end(), order.begin()));
  EXPECT_TRUE(std::all_of(order.begin() + kOrder.size(), order.end(),
                          [](std::uint8_t p) { return p == 0; }));
}

TEST(SongModule, SampleRecords) {
  struct Expected {
    std::size_t bytes;
    bool loops;
  };
  const std::array<Expected, 8> expected = {{{2722, false},
                                             {2700, false},
                                             {2000, false},
                                             {7730, false},
                                             {8682, false},
                                             {14126, true},
                                             {3288, false},
                                             {8808, false}}};
  for (std::size_t n = 1; n <= sound::kSampleSlots; ++n) {
    SCOPED_TRACE(n);
    const auto record = sound::ReadSampleRecord(SongBytes(), n);
    EXPECT_EQ(record.finetune, 0);
    EXPECT_LE(record.volume, 64);
    if (n > expected.size()) {
      EXPECT_EQ(record.length_words, 0);
      EXPECT_FALSE(record.Loops());
      continue;
    }
    EXPECT_EQ(record.LengthBytes(), expected[n - 1].bytes);
    EXPECT_EQ(record.Loops(), expected[n - 1].loops);
    if (record.Loops()) {
      EXPECT_EQ(record.loop_start_words, 18);
      EXPECT_EQ(record.loop_length_words, (14126 - 36) / 2);
    } else {
      EXPECT_EQ(record.loop_start_words, 0);
      EXPECT_EQ(record.loop_length_words, 1);
    }
  }
}

TEST(SongModule, SamplesSoundAndJoinWithoutClicks) {
  for (std::size_t n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const auto record = sound::ReadSampleRecord(SongBytes(), n);
    const auto data = SampleData(n);
    auto value = [&](std::size_t i) { return static_cast<int>(static_cast<std::int8_t>(data[i])); };
    int peak = 0;
    int largest_step = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
      peak = std::max(peak, std::abs(value(i)));
      if (i > 0) largest_step = std::max(largest_step, std::abs(value(i) - value(i - 1)));
    }
    EXPECT_GE(peak, 64) << "a quiet sample wastes the 8 bits";
    EXPECT_EQ(value(0), 0);
    if (record.Loops()) {
      // Running off the end continues at the loop start; that step must look like any other.
      const std::size_t loop_start = 2u * record.loop_start_words;
      EXPECT_LE(std::abs(value(loop_start) - value(data.size() - 1)), largest_step);
    } else {
      EXPECT_EQ(value(data.size() - 1), 0);
    }
  }
}

// --- the patterns ---

TEST(SongModule, NotesUseTrackerPeriodsAndPlacedSamples) {
  const std::set<std::uint16_t> periods(kTrackerPeriods.begin(), kTrackerPeriods.end());
  for (const auto& [p, r, k, cell] : AllCells()) {
    if (cell.period == 0) continue;
    SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << k + 1);
    EXPECT_TRUE(periods.count(cell.period)) << cell.period;
    EXPECT_GE(cell.sample, 1);
    EXPECT_LE(cell.sample, 8);
  }
}

TEST(SongModule, EffectsAreOnesThePlayerCarriesOut) {
  for (const auto& [p, r, k, cell] : AllCells()) {
    SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << k + 1);
    switch (cell.effect) {
      case 0:
        EXPECT_EQ(cell.parameter, 0);
        break;
      case sound::kSlideUp:
      case sound::kSlideDown:
        if (cell.period != 0) {
          // The slide's target note must exist in the frequency table.
          const int note = sound::PeriodToNote(cell.period);
          const int k_steps = (cell.parameter + 1) / 2;
          const int target = cell.effect == sound::kSlideUp ? note + k_steps : note - k_steps;
          EXPECT_GE(target, 0);
          EXPECT_LT(target, 60);
        }
        break;
      case sound::kSetVolume:
        // Without a note the player drops the volume on the floor.
        EXPECT_NE(cell.period, 0);
        EXPECT_LE(cell.parameter, 64);
        break;
      case sound::kExtended:
        EXPECT_EQ(cell.parameter >> 4, 0xC) << "only the note cut is carried out";
        break;
      case sound::kPositionJump:
      case sound::kPatternBreak:
      case sound::kSpeed:
        break;  // where these may stand is held below
      default:
        ADD_FAILURE() << "effect " << int{cell.effect} << " is ignored by the player";
    }
  }
}

TEST(SongModule, OnlyTheTwoHalfPatternsBreakAndNothingJumps) {
  std::vector<std::pair<std::size_t, std::size_t>> breaks;
  for (const auto& [p, r, k, cell] : AllCells()) {
    EXPECT_NE(cell.effect, sound::kPositionJump) << "pattern " << p << " row " << r;
    if (cell.effect == sound::kPatternBreak) {
      EXPECT_EQ(cell.parameter, 0);
      breaks.emplace_back(p, r);
    }
  }
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{5, 31}, {8, 31}};
  EXPECT_EQ(breaks, expected);
}

TEST(SongModule, FirstRowSetsThePaceAndHoldsTheNoteLessCells) {
  const auto first = Row(0, 0);
  EXPECT_TRUE(Has(first, 0, sound::kExtended, 0xC0));
  EXPECT_TRUE(Has(first, 0, sound::kSlideUp, 0x40));
  EXPECT_TRUE(Has(first, 0, sound::kSpeed, 0x06));
  EXPECT_TRUE(Has(first, 0, sound::kSpeed, 0x85));
  EXPECT_TRUE(Has(Row(4, 0), 0, sound::kExtended, 0xC0));

  // Nowhere else may the pace change: the intro's scenes count on 6 ticks a row at tempo 133.
  int speed_cells = 0;
  for (const auto& [p, r, k, cell] : AllCells())
    if (cell.effect == sound::kSpeed) {
      EXPECT_EQ(p * 64 + r, 0u) << "pattern " << p << " row " << r;
      ++speed_cells;
    }
  EXPECT_EQ(speed_cells, 2);
}

TEST(SongModule, OnePassIs1280RowsThroughEveryPosition) {
  // Walk the order table as the sequencer does: a break or a jump ends the pattern after its row
  // and picks the next position, the later channel winning.
  const auto song = SongBytes();
  const auto order = sound::OrderTable(song);
  const int length = sound::SongLength(song);
  std::vector<int> visited;
  std::vector<int> rows_at;
  int position = 0;
  do {
    visited.push_back(position);
    int next = position + 1;
    int rows = 0;
    for (std::size_t r = 0; r < sound::kRowsPerPattern; ++r) {
      ++rows;
      bool ends = false;
      for (std::size_t k = 0; k < sound::kChannels; ++k) {
        const Cell cell = sound::ReadCell(song, order[position], r, k);
        if (cell.effect == sound::kPatternBreak) next = position + 1, ends = true;
        if (cell.effect == sound::kPositionJump) next = cell.parameter, ends = true;
      }
      if (ends) break;
    }
    rows_at.push_back(rows);
    position = next >= length ? 0 : next;
  } while (position != 0 && visited.size() < 256);

  std::vector<int> positions(kOrder.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
  EXPECT_EQ(visited, positions);
  for (std::size_t i = 0; i < rows_at.size(); ++i)
    EXPECT_EQ(rows_at[i], kOrder[i] == 5 || kOrder[i] == 8 ? 32 : 64) << "position " << i;
  int total = 0;
  for (int rows : rows_at) total += rows;
  EXPECT_EQ(total, 1280);
}

}  // namespace
