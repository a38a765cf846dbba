// The sound card's output on the real sound device, through SDL's audio queue. What the device
// has consumed is also the clock the whole window runs by.
#pragma once

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <memory>
#include <string>

#include "host/pacing.h"
#include "pc/gus/gf1.h"

namespace host {

class AudioOut : public pc::AudioSink, public Presentation {
 public:
  // Null with the reason in `why` when there is no usable device.
  static std::unique_ptr<AudioOut> Open(std::string& why);
  ~AudioOut() override;

  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
  pc::Nanos Now() override;
  // Only before any sound of the run was queued.
  void Rebase(pc::Nanos t) override { base_ns_ = t; }

 private:
  explicit AudioOut(SDL_AudioDeviceID device) : device_(device) {}
  SDL_AudioDeviceID device_;
  std::atomic<std::uint64_t> queued_frames_{0};
  std::atomic<pc::Nanos> base_ns_{0};
};

}  // namespace host
