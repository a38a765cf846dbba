// Feeds a pipe from its own thread, so that a reader busy with another of its inputs never holds
// up the machine (or, worse, waits for it while the machine waits for the reader).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class PipeWriter {
 public:
  // Takes ownership of `fd`. Write blocks while more than `max_queued_bytes` wait.
  PipeWriter(int fd, std::size_t max_queued_bytes);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  void Write(std::vector<std::uint8_t> chunk);
  // Writes out what is queued and closes the pipe; false if the reader went away early.
  bool Close();

 private:
  void Drain();

  int fd_;
  std::size_t max_queued_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;
  std::size_t queued_bytes_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace host
