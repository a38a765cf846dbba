// The row sequencer: one call plays one pattern row on voices 1..8 and sets up the pitch slides
// that the tick handler then carries out.
#pragma once

#include <array>
#include <cstdint>

#include "pc/program_face.h"
#include "sound/gus_layer.h"
#include "sound/module_format.h"
#include "sound/song_state.h"

namespace sound {

inline constexpr const auto& PeriodTable = kPeriodTable;
inline constexpr const auto& FrequencyTable = kFrequencyTable;
inline constexpr int kTopNote = 59;

// A period below every table entry gives note 60, one past the table: it plays the top note.
constexpr std::uint16_t NoteFrequency(int note) {
  return FrequencyTable[static_cast<std::size_t>(note < kTopNote ? note : kTopNote)];
}

enum class SlideDirection { kUp, kDown };

class Sequencer {
 public:
  Sequencer(pc::ProgramFace& face, GusLayer& gus, SongState& song)
      : face_(face), gus_(gus), song_(song) {}

  void PlayNextRow();

 private:
  using RowBytes = std::array<std::uint8_t, kRowBytes>;

  void AdvanceRow();
  RowBytes ReadRow() const;
  void PlayCell(std::uint8_t channel, const Cell& cell);
  void SetUpSlide(std::uint8_t channel, const Cell& cell, SlideDirection direction);
  void StartNote(std::uint8_t channel, const Cell& cell, std::uint8_t sample, bool cut);

  pc::ProgramFace& face_;
  GusLayer& gus_;
  SongState& song_;
};

}  // namespace sound
