#include "host/pipe_writer.h"

#include <unistd.h>

#include <cerrno>

namespace host {

PipeWriter::PipeWriter(int fd, std::size_t max_queued_bytes)
    : fd_(fd), max_queued_bytes_(max_queued_bytes), thread_([this] { Drain(); }) {}

PipeWriter::~PipeWriter() {
  Close();
}

void PipeWriter::Write(std::vector<std::uint8_t> chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queued_bytes_ <= max_queued_bytes_; });
  if (failed_) return;
  queued_bytes_ += chunk.size();
  queue_.push_back(std::move(chunk));
  changed_.notify_all();
}

bool PipeWriter::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return !failed_;
}

void PipeWriter::Drain() {
  for (;;) {
    std::vector<std::uint8_t> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    std::size_t done = 0;
    while (done < chunk.size()) {
      const ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    std::lock_guard lock(mutex_);
    queued_bytes_ -= chunk.size();
    if (done < chunk.size()) {
      failed_ = true;
      queue_.clear();
      queued_bytes_ = 0;
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

}  // namespace host
