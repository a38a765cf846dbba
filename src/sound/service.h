// The sound service interrupt, vector 68h: function code in BL, a far pointer in ES:DX where the
// function takes one. Every register comes back as it went in; results go to memory at ES:DX.
#pragma once

#include <cstdint>

#include "pc/program_face.h"
#include "pc/runtime.h"
#include "sound/gus_layer.h"
#include "sound/loader.h"
#include "sound/song_state.h"
#include "sound/tick_timer.h"

namespace sound {

inline constexpr std::uint8_t kServiceVector = 0x68;
inline constexpr std::uint16_t kInstalledMark = 1234;

// The function codes in BL.
enum ServiceFunction : std::uint8_t {
  kSoundDetect = 1,
  kSoundLoadModule = 2,
  kSoundRelease = 3,
  kSoundStart = 4,
  kSoundStop = 9,
  kSoundInstallCheck = 10,
};

class SoundService {
 public:
  SoundService(pc::ProgramFace& face, GusLayer& gus, SongState& song, Loader& loader,
               TickTimer& timer)
      : face_(face), gus_(gus), song_(song), loader_(loader), timer_(timer) {}

  // Points vector 68h at the handler for the whole run; the vector it held goes back when the
  // program ends, so that it never points into a program that is gone.
  void SoundInit(pc::Runtime& runtime, pc::FarPtr handler);

  void SoundServiceHandler(pc::Regs& regs);

 private:
  void Dispatch(std::uint8_t function, pc::FarPtr es_dx);
  void SoundDetect(pc::FarPtr result);
  void SoundLoadModule(pc::FarPtr name);
  void SoundRelease();
  void SoundInstallCheck(pc::FarPtr result);

  pc::ProgramFace& face_;
  GusLayer& gus_;
  SongState& song_;
  Loader& loader_;
  TickTimer& timer_;
};

}  // namespace sound
