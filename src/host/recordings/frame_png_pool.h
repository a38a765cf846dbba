// Frames encoded as PNG on a pool of threads while the machine runs on. The thread that finishes
// the frame next in line writes it, and any finished ones after it, so files are made in the
// order of their frames; the machine waits only while the pool holds as many frames as it may.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pc/vga/vga.h"

namespace host {

class FramePngPool {
 public:
  // Puts one frame's PNG bytes where they belong. Called on a pool thread, for one frame at a
  // time, in the order the frames were handed over. `error` comes in empty, or saying why the
  // frame could not be encoded; false (with `error` in the writer's words) stops the pool, and
  // no later frame is written.
  using WriteFile = std::function<bool(const pc::FrameRecord& record,
                                       std::span<const std::uint8_t> png, std::string& error)>;

  // `threads` encoders, each making its frames as stills at `still_scale` (see StillMaker); at
  // most two frames for each are held at any time.
  FramePngPool(int threads, int still_scale, WriteFile write);
  ~FramePngPool();  // gives up on every frame not yet written
  FramePngPool(const FramePngPool&) = delete;
  FramePngPool& operator=(const FramePngPool&) = delete;

  // Takes a copy of the frame.
  void Encode(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb);
  // Waits until every frame handed over is written, or the pool stopped; false with the first
  // failure.
  bool Finish(std::string& error);

  // The processors this process may run on.
  static int UsableProcessors();

 private:
  struct Job {
    std::uint64_t sequence = 0;
    pc::FrameRecord record;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> png;
    std::string error;  // why it could not be encoded
  };

  // A pool thread's life: frames taken and encoded until the pool closes or stops; out of
  // memory, it stops the pool with that failure.
  void Work();
  void EncodeWaitingFrames();
  // With the lock held: writes out the finished frames that are next in line, unless another
  // thread is already doing so.
  void WriteInOrder(std::unique_lock<std::mutex>& lock);
  void Stop();

  static constexpr std::size_t kFramesPerWake = 4;

  int still_scale_;
  WriteFile write_;
  std::size_t most_held_;
  std::mutex mutex_;
  std::condition_variable work_;  // a frame to encode, or the end
  std::condition_variable room_;  // a frame written, or the pool stopped
  std::deque<std::unique_ptr<Job>> waiting_;
  std::map<std::uint64_t, std::unique_ptr<Job>> encoded_;  // waiting for their turn
  std::vector<std::unique_ptr<Job>> spare_;                // their buffers kept for reuse
  std::size_t held_ = 0;                                   // handed over and not yet written
  std::uint64_t next_sequence_ = 0;
  std::uint64_t next_to_write_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  bool stopped_ = false;
  std::string error_;
  std::vector<std::thread> threads_;
};

}  // namespace host
