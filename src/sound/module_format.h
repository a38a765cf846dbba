// The byte layout of the intro's tracker module (31 sample records, 4-byte cells, 8 channels) and
// the two pitch tables the player turns periods into. Plain functions over the stored bytes, so the
// loader, the exporters and the tests all read the module the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sound {

inline constexpr std::size_t kSampleSlots = 31;
inline constexpr std::size_t kSampleRecordSize = 30;
inline constexpr std::size_t kSampleRecordsOffset = 20;
inline constexpr std::size_t kSongLengthOffset = 950;
inline constexpr std::size_t kRestartOffset = 951;
inline constexpr std::size_t kOrderTableOffset = 952;
inline constexpr std::size_t kOrderTableSize = 128;
inline constexpr std::size_t kTagOffset = 1080;
inline constexpr std::size_t kHeaderSize = 1084;
inline constexpr std::size_t kChannels = 8;
inline constexpr std::size_t kRowsPerPattern = 64;
inline constexpr std::size_t kCellSize = 4;
inline constexpr std::size_t kRowSize = kChannels * kCellSize;
inline constexpr std::size_t kPatternSize = kRowsPerPattern * kRowSize;  // 2048

// Effect numbers the player acts on; every other number is ignored by it.
enum Effect : std::uint8_t {
  kSlideUp = 0x1,
  kSlideDown = 0x2,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,  // only the note cut, ECx, is carried out
  kSpeed = 0xF,
};

struct SampleRecord {
  std::uint16_t length_words = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint16_t loop_start_words = 0;
  std::uint16_t loop_length_words = 0;

  std::size_t LengthBytes() const { return 2u * length_words; }
  // Trackers write a one-word loop for "no loop"; the player only loops over 10 bytes or more.
  bool Loops() const { return 2u * loop_length_words >= 10; }
};

struct Cell {
  std::uint16_t period = 0;  // 0: no note
  std::uint8_t sample = 0;   // 0: none
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// The header fields; `header` must hold at least kHeaderSize bytes.
std::uint8_t SongLength(std::span<const std::uint8_t> header);
std::uint8_t RestartPosition(std::span<const std::uint8_t> header);
std::span<const std::uint8_t, kOrderTableSize> OrderTable(std::span<const std::uint8_t> header);
std::array<char, 4> Tag(std::span<const std::uint8_t> header);
// n counts from 1, as the cells name the samples.
SampleRecord ReadSampleRecord(std::span<const std::uint8_t> header, std::size_t n);

// Bytes of sample data that the 31 records claim.
std::size_t TotalSampleBytes(std::span<const std::uint8_t> header);
// As the player counts them: what is left of the module file after the sample data, in whole
// patterns (the header is smaller than one pattern and does not add one).
std::size_t PatternCount(std::size_t module_size, std::size_t sample_bytes);

Cell DecodeCell(std::span<const std::uint8_t, kCellSize> bytes);
// The cell of `row` and `channel` in the patterns that follow the header in `song`.
Cell ReadCell(std::span<const std::uint8_t> song, std::size_t pattern, std::size_t row,
              std::size_t channel);

// 59 descending periods and a closing 0 that catches every period below the last.
inline constexpr std::array<std::uint16_t, 60> kPeriodTable = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 961, 907, 856,  //
    808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453, 428,  //
    404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 227, 214,  //
    202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113, 107,  //
    101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,  0,
};

// One value per note number, a semitone apart; the card gets value div 43 as its step.
inline constexpr std::array<std::uint16_t, 60> kFrequencyTable = {
    2118,  2244,  2378,  2519,  2669,  2828,  2996,  3174,  3363,  3563,  3775,  3999,
    4237,  4489,  4756,  5039,  5339,  5656,  5993,  6349,  6727,  7127,  7550,  7999,
    8475,  8979,  9513,  10079, 10678, 11313, 11986, 12699, 13454, 14254, 15101, 15999,
    16951, 17959, 19027, 20158, 21357, 22627, 23972, 25398, 26908, 28508, 30203, 31999,
    33902, 35918, 38054, 40317, 42714, 45254, 47945, 50796, 53817, 57017, 60407, 63999,
};

// Note number 1..60 of a period (not 0): one past the first table entry below it.
constexpr int PeriodToNote(std::uint16_t period) {
  std::size_t i = 0;
  while (kPeriodTable[i] >= period) ++i;
  return static_cast<int>(i) + 1;
}

}  // namespace sound
