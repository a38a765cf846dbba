/*
 * Turns a tempo into a tick rate, the rate into a counter divisor, and the divisor into port
 * writes. Tempo 133 gives 53 ticks a second and divisor 22512, sent as F0h then 57h.
 */
#include "sound/song_clock.h"

#include <cmath>

namespace sound {

namespace {
constexpr std::uint16_t kTimerModePort = 0x43;
constexpr std::uint16_t kTimerCounter0Port = 0x40;
// Counter 0, low byte then high byte, mode 3 (square wave), binary count.
constexpr std::uint8_t kCounter0SquareWave = 0x36;
constexpr std::uint16_t kSlowestDivisor = 0;  // the counter counts 65536
}  // namespace

std::uint16_t TimerDivisor(std::uint16_t tick_rate) {
  if (tick_rate == 0) return kSlowestDivisor;
  const std::uint32_t divisor = kTimerInputHz / tick_rate;
  // Rate 19 gives 62798, which fits; rate 18 gives 66287 and falls back to 0.
  return divisor > 0xFFFF ? kSlowestDivisor : static_cast<std::uint16_t>(divisor);
}

void ProgramTimer(pc::ProgramFace& face, std::uint16_t divisor) {
  const pc::Routine routine(face, "ProgramTimer");
  face.Out8(kTimerModePort, kCounter0SquareWave);
  face.Out8(kTimerCounter0Port, static_cast<std::uint8_t>(divisor));
  face.Out8(kTimerCounter0Port, static_cast<std::uint8_t>(divisor >> 8));
}

void SetTempo(pc::ProgramFace& face, SongState& song, std::uint16_t tempo) {
  const pc::Routine routine(face, "SetTempo");
  song.TickRate = static_cast<std::uint16_t>(std::lround(tempo / 2.5));
  const std::uint16_t divisor = TimerDivisor(song.TickRate);
  // An interrupt between the two divisor bytes could access the counter itself and mix up the
  // pair.
  face.Cli();
  ProgramTimer(face, divisor);
  face.Sti();
}

}  // namespace sound
