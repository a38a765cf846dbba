// Drives the sound card through a machine's ports the way a DOS program does, and listens to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/gus/gf1.h"
#include "pc/machine.h"

namespace gus_test {

// Everything the card hands over, in order.
struct Recorder : pc::AudioSink {
  std::vector<std::int16_t> samples;
  std::uint32_t rate_hz = 0;
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate) override {
    samples.insert(samples.end(), frames.begin(), frames.end());
    rate_hz = rate;
  }
  std::size_t frames() const { return samples.size() / 2; }
  std::int16_t left(std::size_t frame) const { return samples[2 * frame]; }
  std::int16_t right(std::size_t frame) const { return samples[2 * frame + 1]; }
};

// The card's registers and DRAM reached through its ports, with the intro's port sequences.
class Card {
 public:
  explicit Card(pc::Machine& m, std::uint16_t base = 0x240) : m_(m), base_(base) {}

  void Delay() {
    for (int i = 0; i < 7; ++i) m_.In8(0x300);
  }
  void SelectVoice(int voice) { m_.Out8(base_ + 0x102, static_cast<std::uint8_t>(voice)); }
  void WriteByte(std::uint8_t reg, std::uint8_t value) {
    m_.Out8(base_ + 0x103, reg);
    m_.Out8(base_ + 0x105, value);
  }
  void WriteWord(std::uint8_t reg, std::uint16_t value) {
    m_.Out8(base_ + 0x103, reg);
    m_.Out16(base_ + 0x104, value);
  }
  std::uint8_t ReadByte(std::uint8_t reg) {
    m_.Out8(base_ + 0x103, reg);
    return m_.In8(base_ + 0x105);
  }
  std::uint16_t ReadWord(std::uint8_t reg) {
    m_.Out8(base_ + 0x103, reg);
    return m_.In16(base_ + 0x104);
  }
  void WriteMixControl(std::uint8_t value) { m_.Out8(base_, value); }

  // Runs the card, 14 voices (44.1 kHz), every voice and ramp stopped, line out on.
  void Reset(std::uint8_t active_voices = 0xCD) {
    WriteByte(0x4C, 0);
    Delay();
    Delay();
    WriteByte(0x4C, 1);
    Delay();
    Delay();
    WriteByte(0x0E, active_voices);
    for (int v = 0; v < 32; ++v) {
      SelectVoice(v);
      WriteByte(0x00, 3);
      WriteByte(0x0D, 3);
    }
    WriteByte(0x4C, 7);
    WriteMixControl(4);
  }

  // Address high 44h at the start and at each 64 KB boundary, address low 43h before every byte.
  void Upload(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    WriteByte(0x44, static_cast<std::uint8_t>(address >> 16));
    for (const std::uint8_t b : bytes) {
      WriteWord(0x43, static_cast<std::uint16_t>(address));
      m_.Out8(base_ + 0x107, b);
      ++address;
      if ((address & 0xFFFF) == 0) WriteByte(0x44, static_cast<std::uint8_t>(address >> 16));
    }
  }
  std::uint8_t PeekDram(std::uint32_t address) {
    WriteByte(0x44, static_cast<std::uint8_t>(address >> 16));
    WriteWord(0x43, static_cast<std::uint16_t>(address));
    return m_.In8(base_ + 0x107);
  }

  // The GF1's split of a 20-bit sample address over a high and a low register.
  void WriteAddress(std::uint8_t high_reg, std::uint32_t address) {
    WriteWord(high_reg, static_cast<std::uint16_t>(address >> 7));
    WriteWord(static_cast<std::uint8_t>(high_reg + 1),
              static_cast<std::uint16_t>((address & 0x7F) << 9));
  }

  struct VoiceSetup {
    std::uint32_t start = 0;
    std::uint32_t loop_start = 0;
    std::uint32_t end = 0;
    std::uint16_t frequency = 1024;
    std::uint16_t volume = 0xFFF0;
    std::uint8_t pan = 0;
    std::uint8_t control = 0;  // written last: starts the voice
  };
  void Play(int voice, const VoiceSetup& s) {
    SelectVoice(voice);
    WriteByte(0x00, 3);
    WriteWord(0x01, s.frequency);
    WriteWord(0x09, s.volume);
    WriteByte(0x0C, s.pan);
    WriteAddress(0x0A, s.start);
    WriteAddress(0x02, s.loop_start);
    WriteAddress(0x04, s.end);
    WriteByte(0x00, s.control);
  }

 private:
  pc::Machine& m_;
  std::uint16_t base_;
};

}  // namespace gus_test
