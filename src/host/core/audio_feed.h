// The run's sound on its way to the listeners (audio device, WAV, video): all at one rate, the
// card's usual 44100 Hz, whatever rate the card's voice count gives it at a moment.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/gus/gf1.h"

namespace host {

inline constexpr std::uint32_t kAudioRateHz = 44100;
inline constexpr int kAudioChannels = 2;

// The number of stereo frames that cover virtual time 0..t at the host's rate.
inline std::uint64_t AudioFramesUntil(pc::Nanos t) {
  return static_cast<std::uint64_t>(static_cast<pc::Uint128>(t) * kAudioRateHz /
                                    pc::kNanosPerSecond);
}

class AudioFeed : public pc::AudioSink {
 public:
  // `held`: nothing is passed on until StartAt says from when.
  explicit AudioFeed(bool held = false) : held_(held) {}

  // Before the run's first sound.
  void Add(pc::AudioSink* listener) { listeners_.push_back(listener); }
  // The sound from virtual time `t` on goes to the listeners; what came before is dropped.
  void StartAt(pc::Nanos t);
  void Remove(pc::AudioSink* listener) { std::erase(listeners_, listener); }

  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
  // Listeners come before the run's first sound: a feed without one, or closed, is heard by no
  // one ever; before the start, from the start on.
  Taken SoundTaken() const override {
    if (closed_ || listeners_.empty()) return Taken::kNever;
    return held_ ? Taken::kLater : Taken::kNow;
  }
  // A machine without a card plays silence, so that every listener still hears a run of the
  // right length.
  void SilenceUntil(pc::Nanos now);
  // Stops passing sound on (the run is unwinding).
  void Close() { closed_ = true; }

  std::uint64_t frames_delivered() const { return delivered_; }

 private:
  // Of the next `count` frames at the host's rate, how many at their front no one will hear.
  std::uint64_t Unheard(std::uint64_t count) const;
  // The next `count` frames, of which `heard` are the last ones.
  void Deliver(std::uint64_t count, std::span<const std::int16_t> heard);
  void Resample(std::span<const std::int16_t> frames, std::uint32_t rate_hz);

  std::vector<pc::AudioSink*> listeners_;
  std::uint64_t delivered_ = 0;  // counted from time 0, heard or dropped
  bool held_ = false;
  std::uint64_t first_heard_ = 0;
  bool closed_ = false;
  // Resampling state: where the next output frame lies, counted in 1/kAudioRateHz of an input
  // frame from the start of the next chunk (-kAudioRateHz is the last frame of the previous one,
  // kept in `last_`). In those units a step of one output frame is the input rate itself, exactly.
  std::int64_t position_ = 0;
  std::int16_t last_[kAudioChannels] = {0, 0};
  std::vector<std::int16_t> converted_;
};

}  // namespace host
