// The sound system: an 8-channel module player for the GF1 card behind the sound service
// interrupt. It owns the song state and the pieces that share it; the driver reaches it through
// interrupt 68h and four direct calls.
#pragma once

#include "pc/program_face.h"
#include "pc/runtime.h"
#include "sound/gus_layer.h"
#include "sound/loader.h"
#include "sound/sequencer.h"
#include "sound/service.h"
#include "sound/song_state.h"
#include "sound/tick_timer.h"

namespace sound {

// Code addresses of the system's two interrupt handlers, inside the program image.
struct HandlerAddresses {
  pc::FarPtr service;  // vector 68h
  pc::FarPtr tick;     // vector 8, while the song runs on the timer
};

class SoundSystem {
 public:
  SoundSystem(pc::ProgramFace& face, pc::Runtime& runtime, ModuleBlocks module,
              HandlerAddresses handlers);
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // At start-up: vector 68h saved and pointed at the service; put back at termination.
  void SoundInit() { service_.SoundInit(runtime_, handlers_.service); }

  void SoundOutputOn() { gus_.SoundOutputOn(); }
  void SoundStart() { timer_.SoundStart(); }
  void SoundStop() { timer_.SoundStop(); }
  void PlayNextRow() { sequencer_.PlayNextRow(); }

  // The parts, for tests and measurements.
  SongState& song() { return song_; }
  GusLayer& gus() { return gus_; }
  Loader& loader() { return loader_; }
  TickTimer& timer() { return timer_; }
  SoundService& service() { return service_; }

 private:
  pc::ProgramFace& face_;
  pc::Runtime& runtime_;
  HandlerAddresses handlers_;
  SongState song_;
  GusLayer gus_;
  Sequencer sequencer_;
  Loader loader_;
  TickTimer timer_;
  SoundService service_;
};

}  // namespace sound
