/*
 * Builds the playable song in SongState and on the card from a module already in memory.
 * LoadModule works in a fixed order: the header's sample lengths give the pattern count, that
 * count tells CopyPatterns how many blocks to allocate, and the samples are then placed in
 * ascending order because a shared cursor walks through their data. Voices are silenced before the
 * channels are panned, since silencing centres them.
 */
#include "sound/loader.h"

#include <algorithm>
#include <array>

#include "sound/dos_calls.h"
#include "sound/module_format.h"
#include "sound/song_clock.h"

namespace sound {

namespace {

constexpr std::array<std::uint8_t, kChannelCount> kChannelPans = {1, 3, 5, 7, 7, 9, 11, 13};
constexpr std::uint8_t kCentrePan = 7;
constexpr std::uint16_t kParkedFrequency = 12000;

// Doubled in 16 bits: a record of 32768 words or more would wrap, and the song has none.
std::uint16_t WordsToBytes(std::uint16_t words) {
  return static_cast<std::uint16_t>(words * 2);
}

}  // namespace

std::string FieldToString(const pc::Memory& memory, pc::FarPtr from, std::uint8_t length) {
  std::string text;
  for (std::uint8_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(memory.Read8(from + i));
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

void Loader::RewindSong() {
  song_.Row = 0;
  // AdvanceRow steps before anything is read: Row goes from 0 to 1, and reaching 1 moves Position
  // from -1 to 0, so playing starts at the first order entry.
  song_.Position = -1;
  song_.Tick = 0;
  song_.Speed = kSongSpeed;
}

void Loader::LoadModule(std::string_view) {
  const pc::Routine routine(face_, "LoadModule");
  SetTempo(face_, song_, kSongTempo);
  RewindSong();
  ClearChannelVoices(song_);

  std::array<std::uint8_t, kHeaderSize> header;
  face_.memory().ReadBytes(module_.song.linear(), header);
  song_.SongLength = SongLength(header);
  const auto order = OrderTable(header);
  // Fills the first 128 of the 256 entries; the rest keep what they held.
  std::copy(order.begin(), order.end(), song_.OrderTable.begin());

  ReadSampleInfo(header);
  CopyPatterns();
  song_.SampleCursor = module_.samples;
  for (int n = 1; n <= kSampleRecordCount; ++n) PlaceSample(n);
  SilenceVoices();
  RewindSong();
  SpreadChannels();
}

void Loader::ReadSampleInfo(std::span<const std::uint8_t> header) {
  // Starts from the whole module, header included: if the samples take 50056 bytes, 27708 remain,
  // and dividing by 2048 gives 13 patterns, with the header lost in the remainder.
  std::int32_t remaining = kModuleBytes;
  for (int n = 1; n <= kSampleRecordCount; ++n) {
    const SampleRecord record = ReadSampleRecord(header, static_cast<std::size_t>(n));
    SampleEntry& info = song_.SampleInfo[n];
    info.length = WordsToBytes(record.length_words);
    info.volume = record.volume;
    info.loop_start = WordsToBytes(record.loop_start_words);
    info.loop_end = info.loop_start + WordsToBytes(record.loop_length_words);
    // A one-word loop is 2 bytes long and plays once; five words make 10 bytes and loop.
    info.loop_flag = info.loop_end - info.loop_start >= kShortestLoop ? kVoiceLoop : kVoicePlayOnce;
    remaining -= static_cast<std::int32_t>(info.length);
  }
  // Sample data claiming more than the module holds leaves no room for patterns at all.
  song_.PatternCount = static_cast<std::uint8_t>(std::clamp(remaining / kPatternBytes, 0, 255));
}

void Loader::CopyPatterns() {
  const pc::Routine routine(face_, "CopyPatterns");
  for (int k = 1; k <= song_.PatternCount; ++k) {
    PatternBlock& pattern = song_.PatternBlocks[k];
    const std::optional<pc::FarPtr> block = DosAlloc(face_, kPatternBytes);
    if (!block) {
      // The entry is cleared so that ReadRow finds segment 0, and the later patterns are still
      // tried.
      pattern = {};
      continue;
    }
    pattern = {*block, true};
    const std::uint32_t from =
        module_.song.linear() + kHeaderSize + std::uint32_t{kPatternBytes} * (k - 1);
    face_.memory().Copy(*block, pc::FarPtr::FromLinear(from), kPatternBytes);
  }
}

void Loader::PlaceSample(int n) {
  const pc::Routine routine(face_, "PlaceSample");
  const SampleEntry& info = song_.SampleInfo[n];
  const auto length = static_cast<std::uint16_t>(info.length);
  const pc::FarPtr from = song_.SampleCursor;
  // The cursor moves before the early returns, so a sample that is too short or gets no buffer
  // still leaves the next one's data in the right place.
  song_.SampleCursor = from + length;
  if (length <= kShortestPlacedSample) return;
  const std::optional<pc::FarPtr> buffer = DosAlloc(face_, length);
  if (!buffer) return;
  face_.memory().Copy(*buffer, from, length);

  // Card DRAM is taken in 16-byte steps, always moving on by at least one byte.
  song_.NextGusAddress += 16 - song_.NextGusAddress % 16;
  VoiceRecord& placed = song_.SamplePlacements[n];
  // Start lies on a 16-byte boundary: a next address of 2 has become 16, and one of 32 has become
  // 48.
  placed.Start = song_.NextGusAddress;
  gus_.GusUpload(*buffer, placed.Start, length);
  // The DOS block only staged the upload; the voice plays from card memory.
  DosFree(face_, *buffer);
  // The voice plays to the sample's end whether it loops or not; the loop end only set the flag.
  placed.End = song_.NextGusAddress + length;
  placed.LoopStart = placed.Start + info.loop_start;
  placed.Volume = info.volume;
  song_.NextGusAddress += length;
}

void Loader::SilenceVoices() {
  const pc::Routine routine(face_, "SilenceVoices");
  // Voice 0 is no channel's and keeps whatever the reset left in it.
  for (std::uint8_t voice = 1; voice < kVoices; ++voice) {
    gus_.GusSetPan(voice, kCentrePan);
    gus_.GusSetVolume(voice, 0);
    gus_.GusSetFrequency(voice, kParkedFrequency);
    gus_.GusSetVoiceControl(voice, kVoiceStop);
    gus_.GusSetVoiceAddresses(voice, 0, 0, 0);
  }
}

void Loader::SpreadChannels() {
  const pc::Routine routine(face_, "SpreadChannels");
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    gus_.GusSetPan(static_cast<std::uint8_t>(channel), kChannelPans[channel - 1]);
  }
}

}  // namespace sound
