#include "sound/tick_timer.h"

#include "sound/dos_calls.h"
#include "sound/song_clock.h"

namespace sound {

namespace {
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint8_t kNonSpecificEoi = 0x20;
// The standard rate of about 18.2 ticks per second.
constexpr std::uint16_t kStandardDivisor = 0;
// Hundredths of a frequency step that make one whole step.
constexpr std::uint16_t kFractionCarry = 100;
}  // namespace

void TickTimer::SoundStart() {
  const pc::Routine routine(face_, "SoundStart");
  const std::uint16_t divisor = TimerDivisor(song_.TickRate);
  face_.Cli();
  ProgramTimer(face_, divisor);
  if (!hooked_) {
    saved_vector_ = DosGetVector(face_, kTimerVector);
    DosSetVector(face_, kTimerVector, handler_);
    hooked_ = true;
  }
  face_.Sti();
}

void TickTimer::SoundStop() {
  const pc::Routine routine(face_, "SoundStop");
  face_.Cli();
  ProgramTimer(face_, kStandardDivisor);
  if (hooked_) {
    DosSetVector(face_, kTimerVector, saved_vector_);
    hooked_ = false;
  }
  face_.Sti();
}

void TickTimer::TickHandler(pc::Regs&) {
  const pc::Routine routine(face_, "TickHandler");
  ApplySlides();
  if (++song_.Tick >= song_.Speed) {
    song_.Tick = 0;
    sequencer_.PlayNextRow();
  }
  face_.Out8(kPicCommandPort, kNonSpecificEoi);
}

// At most eight short updates per tick, each one frequency write: the tick's cost is the card's
// ports, not this arithmetic. The accumulator carries only above 100, so reaching exactly 100
// waits for the next tick.
void TickTimer::ApplySlides() {
  const pc::Routine routine(face_, "ApplySlides");
  for (std::uint8_t channel = 1; channel <= kChannelCount; ++channel) {
    VoiceRecord& voice = song_.ChannelVoices[channel];
    std::uint16_t& accumulator = song_.SlideAccumulator[channel];
    if (voice.Effect == kSlideUp) {
      voice.Frequency = static_cast<std::uint16_t>(voice.Frequency + song_.SlideStep[channel]);
      accumulator = static_cast<std::uint16_t>(accumulator + song_.SlideFraction[channel]);
      if (accumulator > kFractionCarry) {
        ++voice.Frequency;
        accumulator = static_cast<std::uint16_t>(accumulator - kFractionCarry);
      }
    } else if (voice.Effect == kSlideDown) {
      voice.Frequency = static_cast<std::uint16_t>(voice.Frequency - song_.SlideStep[channel]);
      // Going below zero wraps to a large value, which carries like an overflow.
      accumulator = static_cast<std::uint16_t>(accumulator - song_.SlideFraction[channel]);
      if (accumulator > kFractionCarry) {
        --voice.Frequency;
        accumulator = static_cast<std::uint16_t>(accumulator + kFractionCarry);
      }
    } else {
      continue;
    }
    gus_.GusSetFrequency(channel, voice.Frequency);
  }
}

}  // namespace sound
