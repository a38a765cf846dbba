/*
 * Plays the song one row per call: PlayNextRow steps the position, copies the row's 32 bytes out
 * of its pattern block and decodes one cell for each of the eight channels. A cell with a period
 * copies its sample's placement into the channel's voice record, from which StartNote programs the
 * card voice of the same number. Slides are only prepared here, as per-tick amounts in the shared
 * SongState.
 */
#include "sound/sequencer.h"

#include <algorithm>
#include <span>

#include "sound/song_clock.h"

namespace sound {

namespace {
constexpr std::uint8_t kNoteCut = 0xC;      // extended command ECx
constexpr std::uint8_t kHighestSpeed = 15;  // speed parameters above this meant a tempo
constexpr std::uint8_t kHighestSample = kSampleRecordCount;
}  // namespace

void Sequencer::PlayNextRow() {
  const pc::Routine routine(face_, "PlayNextRow");
  AdvanceRow();
  // The row is decoded from a copy, so a jump or break in it moves Row and Position only for the
  // next call.
  const RowBytes row = ReadRow();
  const std::span<const std::uint8_t> bytes(row);
  for (std::uint8_t channel = 1; channel <= kChannelCount; ++channel) {
    PlayCell(channel, DecodeCell(bytes.subspan((channel - 1) * kCellSize).first<kCellSize>()));
  }
}

void Sequencer::AdvanceRow() {
  // Row 64 wraps to 1, and arriving at row 1 is what moves the song to its next order entry.
  if (++song_.Row > kRowsPerPatternCount) song_.Row = 1;
  if (song_.Row != 1) return;
  if (++song_.Position >= song_.SongLength) song_.Position = 0;
}

Sequencer::RowBytes Sequencer::ReadRow() const {
  RowBytes row{};
  if (song_.Position < 0) return row;
  const int block_index = song_.OrderTable[static_cast<std::size_t>(song_.Position)] + 1;
  const PatternBlock& pattern = song_.PatternBlocks[static_cast<std::size_t>(block_index)];
  // A pattern the module does not hold, or whose block DOS could not give, plays empty rows.
  if (block_index > song_.PatternCount || pattern.block.segment == 0) return row;
  const std::uint32_t at = pattern.block.linear() + std::uint32_t{kRowBytes} * (song_.Row - 1);
  face_.memory().ReadBytes(at, row);
  return row;
}

void Sequencer::PlayCell(std::uint8_t channel, const Cell& cell) {
  const pc::Routine routine(face_, "PlayCell");
  // The cell's two nibbles can name up to 255, but the placement table ends at slot 31.
  const std::uint8_t sample = std::min(cell.sample, kHighestSample);
  VoiceRecord& voice = song_.ChannelVoices[channel];
  // Without a period the old placement stays and the voice plays on, even if the cell names a
  // sample.
  if (cell.period != 0) voice = song_.SamplePlacements[sample];
  // StartNote sets this again, so an effect number stands only for the row whose note carries it.
  voice.Effect = 0;
  bool cut = false;
  switch (cell.effect) {
    case kSlideUp:
      if (cell.period != 0) SetUpSlide(channel, cell, SlideDirection::kUp);
      break;
    case kSlideDown:
      if (cell.period != 0) SetUpSlide(channel, cell, SlideDirection::kDown);
      break;
    case kPositionJump:
      // Row 64 makes the next AdvanceRow wrap to row 1 and add one to Position, so a jump to 5
      // stores 4 and a jump to 0 stores -1.
      song_.Row = kRowsPerPatternCount;
      song_.Position = static_cast<std::int16_t>(cell.parameter - 1);
      break;
    case kPatternBreak:
      song_.Row = kRowsPerPatternCount;
      break;
    case kExtended:
      cut = cell.parameter >> 4 == kNoteCut;
      break;
    case kSpeed:
      if (cell.parameter > kHighestSpeed) {
        SetTempo(face_, song_, kSongTempo);
      } else {
        song_.Speed = cell.parameter;
      }
      break;
    default:
      break;
  }
  if (cell.period != 0) StartNote(channel, cell, sample, cut);
}

void Sequencer::SetUpSlide(std::uint8_t channel, const Cell& cell, SlideDirection direction) {
  const int note = PeriodToNote(cell.period);
  const int steps = (cell.parameter + 1) / 2;
  const std::uint16_t from = NoteFrequency(note);
  std::uint16_t distance;
  if (direction == SlideDirection::kUp) {
    distance = static_cast<std::uint16_t>(NoteFrequency(note + steps) - from);
  } else {
    distance = static_cast<std::uint16_t>(from - NoteFrequency(std::max(note - steps, 0)));
  }
  distance >>= 1;
  song_.SlideAccumulator[channel] = 0;
  // At speed 0 a row lasts no tick at all, so there is nothing to share out.
  if (song_.Speed == 0) {
    song_.SlideStep[channel] = 0;
    song_.SlideFraction[channel] = 0;
    return;
  }
  // With period 428, parameter 4 and speed 6, an upward slide goes from note 25 to 27: 10079 -
  // 8979 = 1100, halved to 550, about 91.67 a tick, kept as step 91 and fraction 66.
  const double per_tick = static_cast<double>(distance) / song_.Speed;
  const auto step = static_cast<std::uint16_t>(per_tick);
  song_.SlideStep[channel] = step;
  song_.SlideFraction[channel] = static_cast<std::uint16_t>((per_tick - step) * 100);
}

void Sequencer::StartNote(std::uint8_t channel, const Cell& cell, std::uint8_t sample, bool cut) {
  const pc::Routine routine(face_, "StartNote");
  VoiceRecord& voice = song_.ChannelVoices[channel];
  voice.Frequency = NoteFrequency(PeriodToNote(cell.period));
  voice.Effect = cell.effect;
  gus_.GusSetFrequency(channel, voice.Frequency);
  if (cell.effect == kSetVolume) {
    // The command's level goes to the card only; the voice record keeps the sample's volume.
    gus_.GusRampVolume(channel, std::min(cell.parameter, kTopVolumeLevel));
  } else {
    voice.Volume = std::min(voice.Volume, kTopVolumeLevel);
    gus_.GusRampVolume(channel, voice.Volume);
  }
  // Stopped first, so that the voice does not run while its addresses change.
  gus_.GusSetVoiceControl(channel, kVoiceStop);
  gus_.GusSetVoiceAddresses(channel, voice.Start, voice.LoopStart, voice.End);
  // A cut note stays stopped: set up, but silent.
  if (!cut) gus_.GusSetVoiceControl(channel, song_.SampleInfo[sample].loop_flag);
}

}  // namespace sound
