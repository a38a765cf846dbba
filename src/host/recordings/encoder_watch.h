// A watch on the encoder while the run feeds it, from a thread of its own: an encoder that ends
// before its input does, or that takes nothing for as long as its patience while the run waits on
// it, is given up on within a fraction of a second, and its pipes stop being written, so that no
// wait on it lasts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/files/child_process.h"
#include "host/files/pipe_writer.h"

namespace host {

// How long an encoder may take no input while the run waits on it, and how long it may take to
// exit once its input has ended: far longer than ffmpeg ever needs.
inline constexpr std::chrono::milliseconds kEncoderPatience = std::chrono::seconds(30);
// The environment setting that replaces it, in seconds: for an encoder that is slow for a reason
// of its own, or a test that wants a stuck one found quickly.
inline constexpr char kEncoderPatienceSetting[] = "LATCHWORK_ENCODER_TIMEOUT";

// kEncoderPatience, or what the setting says; nothing, with one line in `error`, when the setting
// is not a number of seconds above zero.
std::optional<std::chrono::milliseconds> EncoderPatience(std::string& error);

// "30 s", "0.5 s".
std::string DescribeSeconds(std::chrono::milliseconds duration);

class EncoderWatch {
 public:
  // Watches `encoder` and the pipes it reads, which all outlive the watch.
  EncoderWatch(const ChildProcess& encoder, std::vector<PipeWriter*> inputs,
               std::chrono::milliseconds patience);
  ~EncoderWatch();
  EncoderWatch(const EncoderWatch&) = delete;
  EncoderWatch& operator=(const EncoderWatch&) = delete;

  // False, with one line in `error`, when there is no thread for it.
  bool Start(std::string& error);
  // Ends the watch: the encoder is its owner's alone again.
  void Stop();

  // The encoder ended while it was watched.
  bool ended() const { return ended_; }
  // It took nothing for as long as its patience while the run waited on it.
  bool stalled() const { return stalled_; }

 private:
  void Watch();
  std::uint64_t InputTaken() const;
  bool RunWaits() const;

  const ChildProcess& encoder_;
  std::vector<PipeWriter*> inputs_;
  std::chrono::milliseconds patience_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> stalled_{false};
  std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host
