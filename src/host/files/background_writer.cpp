/*
 * Gathers bytes into chunks on the caller's thread and writes them to the stream on a second one.
 * Full chunks pass through a queue under one mutex, and written ones come back empty to be filled
 * again. One condition variable serves both sides: room in the queue for the caller, work or an
 * end for the writing thread.
 */
#include "host/files/background_writer.h"

#include <pthread.h>
#include <signal.h>

#include "host/files/signal_watch.h"

namespace host {

BackgroundWriter::BackgroundWriter(FILE* stream, std::size_t chunk_bytes)
    : stream_(stream), chunk_bytes_(chunk_bytes) {
  filling_.reserve(chunk_bytes_);
  thread_ = std::thread([this] {
    // The stop signals are the main thread's to take.
    const sigset_t held = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    Drain();
  });
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    giving_up_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // With chunks of 8 bytes and 6 already gathered, a span of 5 gives 2, the chunk is handed
    // over, and the other 3 begin the next.
    const std::size_t taken = std::min(bytes.size(), chunk_bytes_ - filling_.size());
    filling_.insert(filling_.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    if (filling_.size() == chunk_bytes_) HandOver();
  }
}

void BackgroundWriter::HandOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return giving_up_ || waiting_.size() < kMostWaitingChunks; });
  waiting_.push_back(std::move(filling_));
  if (spare_.empty()) {
    filling_ = {};
    filling_.reserve(chunk_bytes_);
  } else {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

void BackgroundWriter::Finish() {
  if (!filling_.empty()) HandOver();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Drain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return giving_up_ || closing_ || !waiting_.empty(); });
    // closing_ only ends the wait, so what is queued is still written first; giving_up_ leaves it.
    if (giving_up_ || waiting_.empty()) return;
    std::vector<std::uint8_t> chunk = std::move(waiting_.front());
    waiting_.pop_front();
    // Unlocked for the write, so that the caller can queue more meanwhile.
    lock.unlock();
    std::fwrite(chunk.data(), 1, chunk.size(), stream_);
    chunk.clear();
    lock.lock();
    spare_.push_back(std::move(chunk));
    changed_.notify_all();
  }
}

}  // namespace host
