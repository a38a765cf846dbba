// The player's working state: what the loader builds, the sequencer and the tick handler read and
// write, and the service clears. Plain data, owned by one SoundSystem, so that two machines can
// each run a player of their own.
#pragma once

#include <array>
#include <cstdint>

#include "pc/memory.h"

namespace sound {

inline constexpr int kVoices = 32;
inline constexpr int kChannelCount = 8;
inline constexpr int kSampleRecordCount = 31;
inline constexpr std::uint16_t kPatternBytes = 2048;
inline constexpr std::uint16_t kRowBytes = 32;
inline constexpr std::uint16_t kRowsPerPatternCount = 64;
inline constexpr int kOrderTableEntries = 256;

// One voice's playback set-up; addresses are bytes in card DRAM.
struct VoiceRecord {
  std::uint32_t Start = 0;
  std::uint32_t End = 0;
  std::uint32_t LoopStart = 0;
  std::uint8_t Volume = 0;      // 0..64
  std::uint16_t Frequency = 0;  // in FrequencyTable units
  std::uint8_t Effect = 0;      // of the channel's last note
  bool operator==(const VoiceRecord&) const = default;
};

// What the loader reads from one sample record, in bytes.
struct SampleEntry {
  std::uint32_t length = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  std::uint8_t loop_flag = 0;  // the voice control value that starts the sample
  std::uint8_t volume = 0;
};

// A pattern's copy in DOS memory; `held` until SoundRelease gives it back. A pattern whose block
// DOS could not supply has segment 0 and plays as empty rows.
struct PatternBlock {
  pc::FarPtr block;
  bool held = false;
};

struct SongState {
  // Card voices 0..31; channels 1..8 play on voices 1..8.
  std::array<VoiceRecord, kVoices> ChannelVoices{};
  // Slots 1..31; slot 0 is never filled, so a note without a sample plays silence from address 0.
  std::array<VoiceRecord, kSampleRecordCount + 1> SamplePlacements{};
  std::array<SampleEntry, kSampleRecordCount + 1> SampleInfo{};

  // Per channel 1..8 (index 0 unused).
  std::array<std::uint16_t, kChannelCount + 1> SlideStep{};
  std::array<std::uint16_t, kChannelCount + 1> SlideFraction{};  // hundredths, 0..99
  std::array<std::uint16_t, kChannelCount + 1> SlideAccumulator{};

  std::uint16_t Row = 0;      // 1..64 while playing: row Row - 1 of the pattern
  std::int16_t Position = 0;  // index into OrderTable; -1 before the first row
  std::uint8_t SongLength = 0;
  std::array<std::uint8_t, kOrderTableEntries> OrderTable{};
  std::uint8_t PatternCount = 0;
  // Pattern p is read from block p + 1; an order entry of 255 names block 256.
  std::array<PatternBlock, kOrderTableEntries + 1> PatternBlocks{};

  std::uint32_t NextGusAddress = 2;
  pc::FarPtr SampleCursor;

  // The song clock.
  std::uint16_t TickRate = 50;  // timer ticks per second
  std::uint16_t Speed = 0;      // ticks per row
  std::uint16_t Tick = 0;       // ticks counted within the current row
};

// Forgets where the voices' samples lay and how loud they were; frequency and effect stay.
inline void ClearChannelVoices(SongState& song) {
  for (VoiceRecord& voice : song.ChannelVoices) {
    voice.Start = voice.End = voice.LoopStart = 0;
    voice.Volume = 0;
  }
}

}  // namespace sound
