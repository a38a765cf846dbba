// The sound card's output on the real sound device: SDL pulls it from our own playout buffer on
// its audio thread, so that pausing and muting can fade instead of cutting the queue. What the
// device has taken is the clock the window runs by; a device that is not a real one (SDL's dummy
// and disk drivers take sound at a pace of their own) leaves the clock to the wall.
#pragma once

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <memory>
#include <string>

#include "host/core/playout_buffer.h"
#include "host/core/presentation.h"
#include "pc/gus/gf1.h"

namespace host {

class AudioOut : public pc::AudioSink, public Presentation {
 public:
  // Null with the reason in `why` when there is no usable device.
  static std::unique_ptr<AudioOut> Open(std::string& why);
  ~AudioOut() override;

  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;

  pc::Nanos Now() override;
  // Before any sound of the run was sent on.
  void Rebase(pc::Nanos t) override;
  void SetPaused(bool paused) override;
  void Step(pc::Nanos by) override;

  // Pause, step and mute fade on it.
  PlayoutBuffer& buffer() { return buffer_; }
  // What was sent on and not yet heard goes (a jump).
  void Flush() { buffer_.Flush(); }
  // Whether the device plays in real time, so that its pace can be the run's.
  bool real() const { return real_; }
  std::uint64_t underruns() const { return buffer_.underruns(); }

 private:
  AudioOut() = default;
  static void Fill(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  bool real_ = true;
  PlayoutBuffer buffer_;
  // Where the device's last request began, for a clock that moves smoothly between requests.
  std::atomic<std::uint64_t> request_frames_{0};
  std::atomic<std::uint64_t> request_length_{0};
  std::atomic<std::int64_t> request_wall_ns_{0};
  std::atomic<pc::Nanos> base_ns_{0};
  std::atomic<std::uint64_t> base_frames_{0};  // frames played before the rebase
  WallClockPresentation wall_clock_;
};

}  // namespace host
