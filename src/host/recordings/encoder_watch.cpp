#include "host/recordings/encoder_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "host/files/signal_watch.h"

namespace host {

namespace {
// Often enough that an encoder's end is noticed well within a second.
constexpr auto kWatchPoll = std::chrono::milliseconds(100);
}  // namespace

std::optional<std::chrono::milliseconds> EncoderPatience(std::string& error) {
  const char* setting = std::getenv(kEncoderPatienceSetting);
  if (setting == nullptr) return kEncoderPatience;
  char* end = nullptr;
  const double seconds = std::strtod(setting, &end);
  const double most_seconds = 24 * 3600;
  if (end == setting || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > most_seconds) {
    error = std::string(kEncoderPatienceSetting) + "='" + setting +
            "': not a number of seconds above 0 and up to a day";
    return std::nullopt;
  }
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

std::string DescribeSeconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000);
  return text;
}

EncoderWatch::EncoderWatch(const ChildProcess& encoder, std::vector<PipeWriter*> inputs,
                           std::chrono::milliseconds patience)
    : encoder_(encoder), inputs_(std::move(inputs)), patience_(patience) {}

EncoderWatch::~EncoderWatch() {
  Stop();
}

bool EncoderWatch::Start(std::string& error) {
  try {
    thread_ = std::thread([this] { Watch(); });
  } catch (const std::system_error& e) {
    error = std::string("cannot start a watch on ffmpeg: ") + e.what();
    return false;
  }
  return true;
}

void EncoderWatch::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t EncoderWatch::InputTaken() const {
  std::uint64_t taken = 0;
  for (const PipeWriter* input : inputs_) taken += input->reader_progress();
  return taken;
}

bool EncoderWatch::RunWaits() const {
  for (const PipeWriter* input : inputs_) {
    if (input->waiting()) return true;
  }
  return false;
}

void EncoderWatch::Watch() {
  const HeldSignals held;  // the stop signals are the main thread's to take
  std::uint64_t taken = InputTaken();
  auto last_taken = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_changed_.wait_for(lock, kWatchPoll, [this] { return stopping_; })) {
    const auto now = std::chrono::steady_clock::now();
    // Time without input counts only while the run waits: an encoder is not stuck for having
    // nothing to read.
    if (const std::uint64_t t = InputTaken(); t != taken || !RunWaits()) {
      taken = t;
      last_taken = now;
    }
    if (encoder_.HasEnded()) {
      ended_ = true;
    } else if (now - last_taken >= patience_) {
      stalled_ = true;
    }
    if (ended_ || stalled_) {
      for (PipeWriter* input : inputs_) input->Abort();
      return;
    }
  }
}

}  // namespace host
