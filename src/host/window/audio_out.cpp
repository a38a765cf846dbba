#include "host/window/audio_out.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "host/core/audio_feed.h"
#include "host/window/quiet_alsa.h"

namespace host {

namespace {

std::int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

pc::Nanos FramesToNs(std::uint64_t frames) {
  return frames * pc::kNanosPerSecond / kAudioRateHz;
}

}  // namespace

std::unique_ptr<AudioOut> AudioOut::Open(std::string& why) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  auto out = std::unique_ptr<AudioOut>(new AudioOut());
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kAudioChannels;
  wanted.samples = 512;  // short device buffer: our own ring is the latency that counts
  wanted.callback = &AudioOut::Fill;
  wanted.userdata = out.get();
  SDL_AudioSpec got{};
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (out->device_ == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const std::string_view driver = SDL_GetCurrentAudioDriver();
  out->real_ = driver != "dummy" && driver != "disk";
  SDL_PauseAudioDevice(out->device_, 0);
  return out;
}

AudioOut::~AudioOut() {
  // A run that stops is silent at once: what is still in the ring is not played out.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::Fill(void* self, Uint8* stream, int bytes) {
  auto& out = *static_cast<AudioOut*>(self);
  const std::uint64_t before = out.buffer_.frames_played();
  out.buffer_.Pull({reinterpret_cast<std::int16_t*>(stream),
                    static_cast<std::size_t>(bytes) / sizeof(std::int16_t)});
  out.request_wall_ns_ = WallNs();
  out.request_frames_ = before;
  out.request_length_ = out.buffer_.frames_played() - before;
}

void AudioOut::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  buffer_.Push(frames);
}

pc::Nanos AudioOut::Now() {
  if (!real_) return wall_clock_.Now();
  // Between two requests the device plays what the last one took, at its rate.
  const std::uint64_t length = request_length_;
  const auto since =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, WallNs() - request_wall_ns_));
  const std::uint64_t playing = std::min(length, since * kAudioRateHz / pc::kNanosPerSecond);
  const std::uint64_t heard = request_frames_ + playing;
  const std::uint64_t since_base = heard > base_frames_ ? heard - base_frames_ : 0;
  return base_ns_ + FramesToNs(since_base);
}

void AudioOut::Rebase(pc::Nanos t) {
  base_frames_ = buffer_.frames_played();
  base_ns_ = t;
  wall_clock_.Rebase(t);
}

void AudioOut::SetPaused(bool paused) {
  buffer_.SetPaused(paused);
  wall_clock_.SetPaused(paused);
}

void AudioOut::Step(pc::Nanos by) {
  buffer_.Skip(AudioFramesUntil(by));
  wall_clock_.Step(by);
}

}  // namespace host
