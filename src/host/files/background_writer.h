// Bytes on their way into a file from a thread of their own, so that the machine hands them over
// and runs on while the system calls take them into the file. They are handed over in chunks; the
// machine waits only while a few chunks wait already. Only for files, whose writes always end: a
// stream's reader may stall, and a stream is written to as the run goes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace host {

class BackgroundWriter {
 public:
  // `stream` stays the caller's; nothing else writes to it until Finish has returned.
  BackgroundWriter(FILE* stream, std::size_t chunk_bytes);
  ~BackgroundWriter();  // gives up on whatever has not been written
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // Writes out the rest and waits until the stream has taken it all; errors stay on the stream.
  void Finish();

 private:
  static constexpr std::size_t kMostWaitingChunks = 4;

  void HandOver();
  void Drain();

  FILE* stream_;
  std::size_t chunk_bytes_;
  std::vector<std::uint8_t> filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> waiting_;
  std::vector<std::vector<std::uint8_t>> spare_;
  bool closing_ = false;
  bool giving_up_ = false;
  std::thread thread_;
};

}  // namespace host
