// What a long export tells the user on standard error: a live line while it works (only on a
// terminal) and a closing line with the time it took.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "pc/clock.h"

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

}  // namespace host
