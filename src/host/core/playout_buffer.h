// The run's sound between the machine, which makes it in bursts, and an audio device, which asks
// for it at its own pace from its own thread: a ring of stereo frames that the device drains.
// Pausing and muting ramp the level down over a few milliseconds instead of cutting the wave, and
// resuming ramps it back up, so neither clicks. What the device has taken, without the silence of
// a pause, is what the listener has heard: the clock the window can run by.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

class PlayoutBuffer {
 public:
  // Long enough for the machine's lead over what is heard, and then some.
  static constexpr std::size_t kCapacityFrames = 1 << 15;
  // About 6 ms at 44100 Hz: long enough not to click, short enough to feel at once.
  static constexpr int kRampFrames = 256;

  PlayoutBuffer();

  // On the machine's side: interleaved stereo frames. What does not fit is dropped and counted.
  void Push(std::span<const std::int16_t> frames);

  // On the device's side: fills `out` (interleaved stereo) whatever the ring holds.
  void Pull(std::span<std::int16_t> out);

  // While paused the ring is left as it is; the device gets silence after the fade.
  void SetPaused(bool paused) { paused_ = paused; }
  void SetMuted(bool muted) { muted_ = muted; }
  bool paused() const { return paused_; }
  bool muted() const { return muted_; }
  // Passes over `frames` frames unheard, as a step of a paused run does.
  void Skip(std::uint64_t frames);
  // Drops, unheard and uncounted, what the ring holds now (the sound of a run given up) and what a
  // step has still to pass over; what is pushed from now on fades in.
  void Flush() {
    skip_ = 0;
    flush_to_ = written_.load();
  }

  // Frames in the ring that the next pulls play (a flush already counted out), for a device that
  // takes only what there is.
  std::uint64_t frames_held() const {
    return written_.load() - std::max(read_.load(), flush_to_.load());
  }
  // Frames taken from the ring, heard, faded or skipped.
  std::uint64_t frames_played() const { return played_; }
  // Times the device asked for sound the ring did not have while playing.
  std::uint64_t underruns() const { return underruns_; }
  std::uint64_t frames_dropped() const { return dropped_; }

 private:
  std::size_t Held() const { return written_.load() - read_.load(); }

  std::vector<std::int16_t> ring_;
  std::atomic<std::uint64_t> written_{0};  // frames, counted from the start
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> played_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> paused_{false};
  std::atomic<bool> muted_{false};
  std::atomic<std::uint64_t> skip_{0};
  std::atomic<std::uint64_t> flush_to_{0};
  int level_ = 0;  // 0..kRampFrames, the device thread's alone
};

}  // namespace host
