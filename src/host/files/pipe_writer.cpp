#include "host/files/pipe_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "host/files/signal_watch.h"
#include "host/files/watched_write.h"

namespace host {

namespace {
constexpr auto kQueuePoll = std::chrono::milliseconds(kWatchedPollMs);
// A chunk goes into the pipe a pipe's worth at a time, so that a watch sees the reader take a
// large frame bit by bit.
constexpr std::size_t kSliceBytes = 64 << 10;

// Whether the last reader of the pipe behind `fd` has closed its end, waiting up to `wait_ms`.
bool ReaderGone(int fd, int wait_ms) {
  pollfd watched{fd, 0, 0};  // only POLLERR: the last reader closed its end
  return ::poll(&watched, 1, wait_ms) > 0 && (watched.revents & POLLERR) != 0;
}
}  // namespace

PipeWriter::PipeWriter(int fd, std::size_t max_queued_bytes, const StopSwitch& stop)
    : fd_(fd), max_queued_bytes_(max_queued_bytes), stop_(stop) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] {
    // A reader that goes away shows here as EPIPE, whoever else in the process minds SIGPIPE;
    // the stop signals are the main thread's to take.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    for (int s : kStopSignals) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    Drain();
    // Each pipe is seen through to its reader on its own thread: a reader that takes its inputs
    // in turn gets to the end of every one of them.
    if (!failed_ && !WaitUntilRead()) failed_ = true;
    if (failed_) NoteUnread();
    ::close(fd_);
  });
}

PipeWriter::~PipeWriter() {
  Abort();
  Close();
}

void PipeWriter::Abort() {
  aborted_ = true;
  changed_.notify_all();
}

void PipeWriter::Write(std::vector<std::uint8_t> chunk) {
  std::unique_lock lock(mutex_);
  bool gave_up = false;
  write_waiting_ = queued_bytes_ > max_queued_bytes_;
  while (!failed_ && queued_bytes_ > max_queued_bytes_ && !(gave_up = GivingUp())) {
    changed_.wait_for(lock, kQueuePoll);
  }
  write_waiting_ = false;
  if (failed_ || gave_up) return;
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
  close_waiting_ = true;
  if (thread_.joinable()) thread_.join();
  close_waiting_ = false;
  return !failed_;
}

std::uint64_t PipeWriter::chunks_read() const {
  const std::uint64_t read = bytes_written_ - bytes_unread_;
  return static_cast<std::uint64_t>(std::upper_bound(chunk_ends_.begin(), chunk_ends_.end(), read) -
                                    chunk_ends_.begin());
}

// Bytes in the pipe are not yet read: the reader has taken everything only once the pipe is
// empty, and it may still go away before. One that went away with the pipe empty, but before the
// pipe was closed, never saw where its input ends: it left early all the same.
bool PipeWriter::WaitUntilRead() {
  for (;;) {
    int unread = 0;
    const bool known = ::ioctl(fd_, FIONREAD, &unread) == 0;
    unread_now_ = known ? static_cast<std::uint64_t>(unread) : 0;
    if (!known || unread == 0) return !ReaderGone(fd_, 0);
    if (ReaderGone(fd_, kWatchedPollMs) || GivingUp()) return false;
  }
}

void PipeWriter::NoteUnread() {
  int unread = 0;
  if (::ioctl(fd_, FIONREAD, &unread) == 0) bytes_unread_ += static_cast<std::uint64_t>(unread);
}

void PipeWriter::Drain() {
  for (;;) {
    std::vector<std::uint8_t> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || aborted_ || !queue_.empty(); });
      if (queue_.empty() || aborted_) {
        if (aborted_) failed_ = true;
        return;
      }
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    bool whole = true;
    for (std::size_t at = 0; whole && at < chunk.size(); at += kSliceBytes) {
      const auto slice = std::span(chunk).subspan(at, std::min(kSliceBytes, chunk.size() - at));
      std::size_t went_out = 0;
      whole = WriteWatched(
          fd_, slice, [this] { return GivingUp(); }, &went_out);
      bytes_written_ += went_out;
    }
    std::lock_guard lock(mutex_);
    queued_bytes_ -= chunk.size();
    if (whole) {
      chunk_ends_.push_back(bytes_written_);
    } else {
      failed_ = true;
      queue_.clear();
      queued_bytes_ = 0;
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

}  // namespace host
