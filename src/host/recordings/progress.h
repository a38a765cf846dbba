// What a long export tells the user on standard error: a live line while it works (only on a
// terminal) and a closing line with the time it took.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace host {

class Progress {
 public:
  // `total_frames` is 0 when the length of the run is not known ahead.
  Progress(std::string what, std::uint64_t total_frames);

  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(std::uint64_t frames, pc::Nanos virtual_time);
  void Done(std::uint64_t frames, pc::Nanos virtual_time);
  // Takes the live line away, so that what is said next (why the export failed) has a line of
  // its own; an export given up on does so by itself.
  void Erase();

 private:
  double WallSeconds() const;

  std::string what_;
  std::uint64_t total_frames_;
  bool live_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_shown_;
};

// The progress of the frames a run writes, frame by frame as the display finishes them.
class FrameProgress : public pc::FrameSink {
 public:
  FrameProgress(std::string what, std::uint64_t total_frames)
      : progress_(std::move(what), total_frames) {}

  bool WantsPixels(std::uint64_t) const override { return false; }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t>) override {
    ++frames_;
    last_time_ = record.time;
    progress_.Update(frames_, last_time_);
  }
  void Done() { progress_.Done(frames_, last_time_); }

 private:
  Progress progress_;
  std::uint64_t frames_ = 0;
  pc::Nanos last_time_ = 0;
};

}  // namespace host
