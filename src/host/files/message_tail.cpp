/*
 * Keeps the end of what is written into a pipe. A thread reads the pipe and appends under a mutex,
 * so the text can be asked for while more arrives. Finish wakes that thread through an eventfd; it
 * then takes what the pipe still holds, without waiting for more, and is joined.
 */
#include "host/files/message_tail.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "host/files/descriptor_error.h"
#include "host/files/signal_watch.h"

namespace host {

std::unique_ptr<MessageTail> MessageTail::Open(std::string& error) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    error = WhyNoDescriptor(errno);
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    error = WhyNoDescriptor(errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  // The object owns all three descriptors from here, so the failure below closes them through the
  // destructor.
  std::unique_ptr<MessageTail> tail(new MessageTail(ends[0], ends[1], wake));
  try {
    tail->thread_ = std::thread([t = tail.get()] { t->Read(); });
  } catch (const std::system_error& e) {
    error = std::string("no thread to read its messages: ") + e.what();
    return nullptr;
  }
  return tail;
}

MessageTail::MessageTail(int read_fd, int write_fd, int wake_fd)
    : read_fd_(read_fd), write_fd_(write_fd), wake_fd_(wake_fd) {}

MessageTail::~MessageTail() {
  CloseChildEnd();
  Finish();
  ::close(read_fd_);
  ::close(wake_fd_);
}

void MessageTail::CloseChildEnd() {
  if (write_fd_ >= 0) ::close(write_fd_);
  // Marks the end as closed, so that a second call, such as the destructor's, cannot close a
  // number since given to another file.
  write_fd_ = -1;
}

void MessageTail::Finish() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void MessageTail::Read() {
  const HeldSignals held;  // the stop signals are the main thread's to take
  char chunk[4096];
  const auto take = [&] {
    const ssize_t n = ::read(read_fd_, chunk, sizeof chunk);
    if (n > 0) Keep(chunk, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EINTR);
  };
  // Until Finish's word what comes is waited for; after it, only what the pipe holds is taken.
  for (;;) {
    pollfd watched[2] = {{read_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[1].revents & POLLIN) != 0) break;
    // Any event leads to a read, as a hangup may come without POLLIN; the read then gives 0 and
    // the thread ends.
    if (watched[0].revents != 0 && !take()) return;
  }
  ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
  while (take()) {
  }
}

void MessageTail::Keep(const char* bytes, std::size_t size) {
  std::lock_guard lock(mutex_);
  kept_.append(bytes, size);
  // Cut back now and then rather than at every read: the cost stays a copy per few kilobytes.
  if (kept_.size() > 2 * kKeptBytes) {
    kept_.erase(0, kept_.size() - kKeptBytes);
    cut_ = true;
  }
}

std::string MessageTail::Text() const {
  std::lock_guard lock(mutex_);
  const bool cut = cut_ || kept_.size() > kKeptBytes;
  std::string text = kept_.size() > kKeptBytes ? kept_.substr(kept_.size() - kKeptBytes) : kept_;
  // A cut may fall inside a line, so the text starts after the first line end: "ror\nbad file\n"
  // becomes "bad file\n". A cut tail without a line end gives an empty text.
  if (cut) {
    const auto line_end = text.find('\n');
    text.erase(0, line_end == std::string::npos ? text.size() : line_end + 1);
  }
  return text;
}

}  // namespace host
