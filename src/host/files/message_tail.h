// What a child says on its standard error, taken from a pipe as it comes, so that the child never
// waits for us to listen, and kept only as its last few kilobytes: a child that says hundreds of
// megabytes costs no more memory than one that says a line. The last lines are the ones that say
// why it stopped.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class MessageTail {
 public:
  static constexpr std::size_t kKeptBytes = 8 << 10;

  // Null with the reason in `error` when the pipe or its reader cannot be had.
  static std::unique_ptr<MessageTail> Open(std::string& error);
  ~MessageTail();
  MessageTail(const MessageTail&) = delete;
  MessageTail& operator=(const MessageTail&) = delete;

  // The end the child writes to; ours to close once the child has its own copy of it.
  int child_end() const { return write_fd_; }
  void CloseChildEnd();
  // Takes what is still in the pipe and stops reading: for when every writer is gone.
  void Finish();
  // At most the last kKeptBytes, beginning with a whole line.
  std::string Text() const;

 private:
  MessageTail(int read_fd, int write_fd, int wake_fd);
  void Read();
  void Keep(const char* bytes, std::size_t size);

  int read_fd_;
  int write_fd_;
  int wake_fd_;  // an eventfd: Finish's word to the reader
  mutable std::mutex mutex_;
  std::string kept_;
  bool cut_ = false;  // the front of what was said is gone
  std::thread thread_;
};

}  // namespace host
