// How fast the song runs: a tempo becomes a rate of the system timer's counter 0.
#pragma once

#include <cstdint>

#include "pc/program_face.h"
#include "sound/song_state.h"

namespace sound {

inline constexpr std::uint32_t kTimerInputHz = 1193180;
inline constexpr std::uint16_t kSongTempo = 133;
inline constexpr std::uint16_t kSongSpeed = 6;

// The counter 0 divisor for a tick rate. The counter takes 16 bits with 0 as 65536, its slowest
// rate; a rate of 0 or one too slow for 16 bits gets that slowest rate instead of a division by
// zero or a divisor cut to its low bits.
std::uint16_t TimerDivisor(std::uint16_t tick_rate);

// Mode byte and divisor to counter 0; the caller keeps interrupts masked around it.
void ProgramTimer(pc::ProgramFace& face, std::uint16_t divisor);

// TickRate := tempo / 2.5 rounded, and the timer runs at it from now on.
void SetTempo(pc::ProgramFace& face, SongState& song, std::uint16_t tempo);

}  // namespace sound
