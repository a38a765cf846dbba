/*
 * Keeps one status line on standard error, redrawn in place, with the speed as virtual time over
 * wall time since construction. shown_ tells whether a line stands there now, so Erase writes
 * nothing otherwise; Done and the destructor both go through it.
 */
#include "host/recordings/progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace host {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;

double Seconds(pc::Nanos t) {
  return static_cast<double>(t) / pc::kNanosPerSecond;
}

}  // namespace

Progress::Progress(std::string what, std::uint64_t total_frames)
    : what_(std::move(what)),
      total_frames_(total_frames),
      live_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      last_shown_(start_) {}

Progress::~Progress() {
  Erase();
}

void Progress::Erase() {
  if (!shown_) return;
  // Back to the first column, then the terminal sequence that clears to the end of the line.
  std::fputs("\r\033[K", stderr);
  shown_ = false;
}

double Progress::WallSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(std::uint64_t frames, pc::Nanos virtual_time) {
  if (!live_) return;
  const auto now = std::chrono::steady_clock::now();
  // last_shown_ starts at construction, so an export shorter than 200 ms never shows a live line.
  if (now - last_shown_ < kRedrawInterval) return;
  last_shown_ = now;
  shown_ = true;
  const double wall = WallSeconds();
  const double speed = wall > 0 ? Seconds(virtual_time) / wall : 0;
  if (total_frames_ > 0) {
    // Frame 150 of 300 fills 15 of the 30 cells, and the empty string padded to width 15 makes up
    // the rest. The minimum keeps the bar at 30 when more frames come than expected.
    const int filled = static_cast<int>(kBarWidth * std::min<std::uint64_t>(frames, total_frames_) /
                                        total_frames_);
    std::fprintf(stderr, "\r%s [%.*s%*s] %" PRIu64 "/%" PRIu64 " frames, %.1fx real time ",
                 what_.c_str(), filled, "==============================", kBarWidth - filled, "",
                 frames, total_frames_, speed);
  } else {
    std::fprintf(stderr, "\r%s: %" PRIu64 " frames, %.1f s of the run, %.1fx real time ",
                 what_.c_str(), frames, Seconds(virtual_time), speed);
  }
  std::fflush(stderr);
}

void Progress::Done(std::uint64_t frames, pc::Nanos virtual_time) {
  // The closing line is printed without a terminal too, where Update stays silent.
  const double wall = WallSeconds();
  Erase();
  std::fprintf(
      stderr, "latchwork: %s: %" PRIu64 " frames, %.1f s of the run, in %.1f s (%.1fx real time)\n",
      what_.c_str(), frames, Seconds(virtual_time), wall,
      wall > 0 ? Seconds(virtual_time) / wall : 0.0);
}

}  // namespace host
