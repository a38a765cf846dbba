// The GF1 wavetable sound card: its ports, global registers, 1 MiB of sample DRAM, 32 voices and
// the stream of stereo frames they mix to, laid on the machine's clock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/gus/gf1_registers.h"
#include "pc/gus/gf1_voice.h"
#include "pc/io_bus.h"

namespace pc {

// Receives the card's output: interleaved 16-bit stereo frames (left, right) at `rate_hz`.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) = 0;
  // Who takes the sound the card makes from now on: someone; no one yet, but someone from a later
  // time on; no one at all.
  enum class Taken : std::uint8_t { kNow, kLater, kNever };
  // Asked before each block of frames the card makes. Unless the sound is taken now, the card's
  // voices move on as they would without being mixed and the block is silence, but for its last
  // few frames while someone takes the sound later: all that a listener who joins the stream then
  // needs to pick it up exactly.
  virtual Taken SoundTaken() const { return Taken::kNow; }
};

class Gf1 : public IoDevice {
 public:
  Gf1(Clock& clock, std::uint16_t base);
  ~Gf1() override;
  Gf1(const Gf1&) = delete;
  Gf1& operator=(const Gf1&) = delete;

  std::uint16_t base() const { return base_; }
  void ClaimPorts(IoBus& bus);
  // Frames rendered so far go to the sink that was attached while they were made.
  void AttachAudioSink(AudioSink* sink);
  // Renders the output up to the clock's now and hands all of it to the sink.
  void Flush();
  std::uint32_t output_rate() const { return rate_hz_; }
  // Off, every frame is mixed whether anyone takes it or not; the sound taken is the same.
  void SetUnheardUnmixed(bool on) { unheard_unmixed_ = on; }

  std::uint8_t In8(std::uint16_t port) override;
  void Out8(std::uint16_t port, std::uint8_t value) override;
  std::uint16_t In16(std::uint16_t port) override;
  void Out16(std::uint16_t port, std::uint16_t value) override;

 private:
  // Under every port access: one compare unless an output frame has fallen due.
  void RenderUpToNow() {
    if (clock_.now() >= next_frame_time_) RenderUpTo(clock_.now());
  }
  void RenderUpTo(Nanos time);
  void RenderFrames(std::int64_t count);
  void MixBlock(int frames);
  void MixVoices(int frames, int unheard);
  void Deliver();
  void ScheduleDelivery();
  void OnDeliveryDue();
  void Reanchor(std::uint32_t rate_hz);
  Nanos FrameTime(std::int64_t frame) const;

  std::uint16_t ReadRegister(std::uint8_t reg);
  void WriteRegister(std::uint8_t reg, std::uint16_t word, std::uint16_t byte_mask);
  void WriteGlobalByte(std::uint8_t reg, std::uint8_t value);
  std::uint8_t ReadIrqSource();
  std::uint8_t IrqStatus() const;
  gf1::Voice& selected_voice() { return voices_[voice_select_ & (gf1::kVoices - 1)]; }
  int active_voices() const { return gf1::ActiveVoicesFrom(active_voices_bits_); }
  bool audible() const {
    return reset_.is_running() && reset_.dac_enabled() && !mix_control_.line_out_disabled();
  }

  Clock& clock_;
  std::uint16_t base_;
  AudioSink* sink_ = nullptr;
  Timer delivery_timer_;

  std::vector<std::uint8_t> dram_;
  std::uint32_t dram_address_ = 0;
  std::array<gf1::Voice, gf1::kVoices> voices_{};
  std::uint8_t voice_select_ = 0;
  std::uint8_t register_select_ = 0;
  gf1::MixControl mix_control_;
  gf1::ResetControl reset_;
  std::uint8_t active_voices_bits_ = 0xC0 | (gf1::kMinActiveVoices - 1);
  // Registers the card only needs to hold (DMA, timers, sampling, ...), by register number.
  std::array<std::uint16_t, 256> held_registers_{};

  // Output frame n falls at anchor_time_ + (n - anchor_frame_) * 1e9 / rate_hz_.
  Nanos anchor_time_ = 0;
  std::int64_t anchor_frame_ = 0;
  std::uint32_t rate_hz_ = 0;
  std::int64_t frames_rendered_ = 0;
  Nanos next_frame_time_ = 0;
  std::vector<std::int64_t> mix_;
  std::vector<std::int16_t> pending_;
  bool unheard_unmixed_ = true;
};

}  // namespace pc
