/*
 * Decodes the module's header fields, sample records and pattern cells straight from the stored
 * bytes, keeping no state. ReadCell works out a cell's offset and hands its four bytes to
 * DecodeCell, while TotalSampleBytes gives the figure that PatternCount needs. Lengths are not
 * checked here, so callers must pass spans that cover the offsets read.
 */
#include "sound/module_format.h"

namespace sound {
namespace {

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

std::uint8_t SongLength(std::span<const std::uint8_t> header) {
  return header[kSongLengthOffset];
}

std::uint8_t RestartPosition(std::span<const std::uint8_t> header) {
  return header[kRestartOffset];
}

std::span<const std::uint8_t, kOrderTableSize> OrderTable(std::span<const std::uint8_t> header) {
  return header.subspan(kOrderTableOffset).first<kOrderTableSize>();
}

std::array<char, 4> Tag(std::span<const std::uint8_t> header) {
  std::array<char, 4> tag{};
  for (std::size_t i = 0; i < tag.size(); ++i) tag[i] = static_cast<char>(header[kTagOffset + i]);
  return tag;
}

SampleRecord ReadSampleRecord(std::span<const std::uint8_t> header, std::size_t n) {
  // Record 1 starts at byte 20 and record 2 at byte 50; n must not be 0.
  const std::size_t at = kSampleRecordsOffset + kSampleRecordSize * (n - 1);
  SampleRecord record;
  record.length_words = Word(header, at + 22);
  record.finetune = header[at + 24];
  record.volume = header[at + 25];
  record.loop_start_words = Word(header, at + 26);
  record.loop_length_words = Word(header, at + 28);
  return record;
}

std::size_t TotalSampleBytes(std::span<const std::uint8_t> header) {
  std::size_t total = 0;
  for (std::size_t n = 1; n <= kSampleSlots; ++n)
    total += ReadSampleRecord(header, n).LengthBytes();
  return total;
}

std::size_t PatternCount(std::size_t module_size, std::size_t sample_bytes) {
  return (module_size - sample_bytes) / kPatternSize;
}

Cell DecodeCell(std::span<const std::uint8_t, kCellSize> b) {
  Cell cell;
  cell.period = static_cast<std::uint16_t>((b[0] & 0x0F) << 8 | b[1]);
  // The sample number is split over two bytes: 11h ACh 2Ch 20h gives period 428, sample 18, effect
  // Ch and parameter 32.
  cell.sample = static_cast<std::uint8_t>((b[0] & 0xF0) | b[2] >> 4);
  cell.effect = b[2] & 0x0F;
  cell.parameter = b[3];
  return cell;
}

Cell ReadCell(std::span<const std::uint8_t> song, std::size_t pattern, std::size_t row,
              std::size_t channel) {
  // Pattern, row and channel count from 0: 1, 2 and 3 give 1084 + 2048 + 64 + 12 = 3208.
  const std::size_t at =
      kHeaderSize + kPatternSize * pattern + kRowSize * row + kCellSize * channel;
  return DecodeCell(song.subspan(at).first<kCellSize>());
}

}  // namespace sound
