// The GF1 wavetable sound card. (First cut: the card claims its ports; registers, DRAM, voices and
// the mixer come next.)
#pragma once

#include <cstdint>
#include <span>

#include "pc/clock.h"
#include "pc/io_bus.h"

namespace pc {

// Receives the card's output: interleaved 16-bit stereo frames (left, right) at `rate_hz`.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) = 0;
};

class Gf1 : public IoDevice {
 public:
  Gf1(Clock& clock, std::uint16_t base);
  ~Gf1() override;

  std::uint16_t base() const { return base_; }
  void ClaimPorts(IoBus& bus);
  void AttachAudioSink(AudioSink* sink) { sink_ = sink; }
  // Renders the output up to the clock's now and hands all of it to the sink.
  void Flush();

  std::uint8_t In8(std::uint16_t port) override;
  void Out8(std::uint16_t port, std::uint8_t value) override;

 private:
  Clock& clock_;
  std::uint16_t base_;
  AudioSink* sink_ = nullptr;
};

}  // namespace pc
