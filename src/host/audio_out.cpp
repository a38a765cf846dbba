#include "host/audio_out.h"

#include <SDL2/SDL.h>

#include "host/audio_feed.h"

namespace host {

namespace {
constexpr Uint32 kBytesPerFrame = 4;  // two 16-bit channels
}

std::unique_ptr<AudioOut> AudioOut::Open(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kAudioChannels;
  wanted.samples = 512;  // short device buffer: the queue is the latency that counts
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<AudioOut>(new AudioOut(device));
}

AudioOut::~AudioOut() {
  // A run that stops is silent at once: what is still queued is not played out.
  SDL_ClearQueuedAudio(device_);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  SDL_QueueAudio(device_, frames.data(), static_cast<Uint32>(frames.size_bytes()));
  queued_frames_ += frames.size() / kAudioChannels;
}

pc::Nanos AudioOut::Now() {
  const std::uint64_t queued = queued_frames_.load();
  const std::uint64_t waiting = SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
  const std::uint64_t played = queued > waiting ? queued - waiting : 0;
  return base_ns_ + played * pc::kNanosPerSecond / kAudioRateHz;
}

}  // namespace host
