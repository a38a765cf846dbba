// The song on the system timer: while TickHandler is hooked on vector 8, every timer interrupt is
// one tick of the song, and no tick reaches the previous handler.
#pragma once

#include "pc/program_face.h"
#include "sound/gus_layer.h"
#include "sound/sequencer.h"
#include "sound/song_state.h"

namespace sound {

inline constexpr std::uint8_t kTimerVector = 0x08;

class TickTimer {
 public:
  TickTimer(pc::ProgramFace& face, GusLayer& gus, SongState& song, Sequencer& sequencer,
            pc::FarPtr handler)
      : face_(face), gus_(gus), song_(song), sequencer_(sequencer), handler_(handler) {}

  // Clients alternate them, starting with SoundStart. Out of turn they still program the timer
  // but neither save a vector twice nor put back one that was never saved, so that vector 8
  // always leads to a handler that exists.
  void SoundStart();
  void SoundStop();
  bool hooked() const { return hooked_; }

  // Runs on IRQ 0 with interrupts masked.
  void TickHandler(pc::Regs& regs);

 private:
  void ApplySlides();

  pc::ProgramFace& face_;
  GusLayer& gus_;
  SongState& song_;
  Sequencer& sequencer_;
  pc::FarPtr handler_;
  pc::FarPtr saved_vector_;
  bool hooked_ = false;
};

}  // namespace sound
