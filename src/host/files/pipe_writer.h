// Feeds a pipe from its own thread, so that a reader busy with another of its inputs never holds
// up the machine (or, worse, waits for it while the machine waits for the reader). No wait on the
// reader outlasts the run: every one gives up once the run is abandoned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host/core/stop_switch.h"

namespace host {

class PipeWriter {
 public:
  // Takes ownership of `fd`. Write waits while more than `max_queued_bytes` wait.
  PipeWriter(int fd, std::size_t max_queued_bytes, const StopSwitch& stop);
  ~PipeWriter();  // gives up on whatever is still queued
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // One chunk: a frame, or a run of sound.
  void Write(std::vector<std::uint8_t> chunk);
  // Writes out what is queued, waits until the reader has taken every byte of it, and closes
  // the pipe. False if the reader went away before the pipe was closed (every byte taken or
  // not), or the run was abandoned.
  bool Close();
  // Stops writing at once: the reader is gone or no longer wanted.
  void Abort();

  // Chunks the reader has taken whole.
  std::uint64_t chunks_read() const;
  std::uint64_t chunks_written() const { return chunk_ends_.size(); }

  // What a watch on the reader looks at, from any thread. Whether the pipe has been given up
  // (the reader went away, or it was aborted); a count that moves whenever the reader takes
  // something from the pipe; whether the writer waits on the reader (Write for room in the
  // queue, Close for the reader to take the rest).
  bool failed() const { return failed_; }
  std::uint64_t reader_progress() const { return bytes_written_ - unread_now_; }
  bool waiting() const { return write_waiting_ || close_waiting_; }

 private:
  void Drain();
  bool GivingUp() const { return aborted_.load() || stop_.abandoned(); }
  bool WaitUntilRead();
  void NoteUnread();

  int fd_;
  std::size_t max_queued_bytes_;
  const StopSwitch& stop_;
  std::atomic<bool> aborted_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;
  std::size_t queued_bytes_ = 0;
  bool closing_ = false;
  std::atomic<bool> failed_{false};
  std::atomic<bool> write_waiting_{false};
  std::atomic<bool> close_waiting_{false};
  // Where each chunk written ends, counted in bytes from the start; and of all those bytes, the
  // ones the reader never took (known once the pipe has been given up).
  std::vector<std::uint64_t> chunk_ends_;
  std::atomic<std::uint64_t> bytes_written_{0};
  std::uint64_t bytes_unread_ = 0;
  // While the rest is waited for: what the pipe still holds.
  std::atomic<std::uint64_t> unread_now_{0};
  std::thread thread_;
};

}  // namespace host
