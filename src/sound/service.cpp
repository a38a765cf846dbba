/*
 * Hooks the service vector and passes function codes on to the routines that drive the card, the
 * loader and the timer. A card away from the default base must be detected before a module is
 * loaded, because the probe is what moves the ports that the upload writes to.
 */
#include "sound/service.h"

#include "sound/dos_calls.h"
#include "sound/song_clock.h"

namespace sound {

namespace {
constexpr std::uint8_t kNameFieldBytes = 128;
}  // namespace

void SoundService::SoundInit(pc::Runtime& runtime, pc::FarPtr handler) {
  const pc::Routine routine(face_, "SoundInit");
  // Read before the new handler goes in, or the exit procedure would put that handler back. The
  // procedure holds face by reference, so face must outlive it.
  const pc::FarPtr previous = DosGetVector(face_, kServiceVector);
  DosSetVector(face_, kServiceVector, handler);
  runtime.AddExitProc([&face = face_, previous] { DosSetVector(face, kServiceVector, previous); });
}

void SoundService::SoundServiceHandler(pc::Regs& regs) {
  const pc::Routine routine(face_, "SoundServiceHandler");
  // Dispatch receives copies of BL and ES:DX, so a function cannot change the caller's registers.
  const pc::Regs caller = regs;
  Dispatch(caller.bl(), caller.es_dx());
  regs = caller;
}

void SoundService::Dispatch(std::uint8_t function, pc::FarPtr es_dx) {
  switch (function) {
    case kSoundDetect:
      return SoundDetect(es_dx);
    case kSoundLoadModule:
      return SoundLoadModule(es_dx);
    case kSoundRelease:
      return SoundRelease();
    case kSoundStart:
      return timer_.SoundStart();
    case kSoundStop:
      return timer_.SoundStop();
    case kSoundInstallCheck:
      return SoundInstallCheck(es_dx);
    default:
      return;  // 5 to 8 are reserved; nothing else is a function
  }
}

void SoundService::SoundDetect(pc::FarPtr result) {
  const pc::Routine routine(face_, "SoundDetect");
  face_.memory().Write16(result, gus_.GusProbe());
  // Reset whatever answered, or the ports as they stood when nothing did.
  gus_.GusReset();
  ClearChannelVoices(song_);
}

void SoundService::SoundLoadModule(pc::FarPtr name) {
  const pc::Routine routine(face_, "SoundLoadModule");
  song_.Speed = kSongSpeed;
  loader_.LoadModule(FieldToString(face_.memory(), name, kNameFieldBytes));
}

void SoundService::SoundRelease() {
  const pc::Routine routine(face_, "SoundRelease");
  for (std::uint8_t voice = 0; voice < kVoices; ++voice) gus_.GusSetVoiceControl(voice, kVoiceStop);
  // The blocks' addresses stay: they are still what PlayNextRow would read.
  for (int k = 1; k <= song_.PatternCount; ++k) {
    PatternBlock& pattern = song_.PatternBlocks[k];
    // The flag keeps a second release from freeing a block twice and skips patterns that never got
    // one.
    if (!pattern.held) continue;
    DosFree(face_, pattern.block);
    pattern.held = false;
  }
}

void SoundService::SoundInstallCheck(pc::FarPtr result) {
  face_.memory().Write16(result, kInstalledMark);
}

}  // namespace sound
