// The GF1's ports as the beam view reads them: the voice and register selects and the DRAM
// address followed from the port traffic, and every access said in the words of the card's
// programmer's manual ("GF1 voice 3, 01h Frequency Control <- 351").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/core/beam_view/access_group.h"
#include "host/core/beam_view/port_access.h"
#include "pc/gus/gf1_registers.h"

namespace host {

class Gf1PortWords {
 public:
  explicit Gf1PortWords(std::uint16_t base) : base_(base) {}

  bool Claims(std::uint16_t port) const;
  AccessGroup Follow(const PortAccess& access, std::string* text);

 private:
  static constexpr int kVoiceRegisters = pc::gf1::kLastVoiceRegister + 1;

  AccessGroup Write(std::uint16_t offset, std::uint16_t value, std::uint16_t byte_mask,
                    std::string* text);
  AccessGroup Read(std::uint16_t offset, std::uint16_t value, int width, std::string* text);
  AccessGroup WriteRegister(std::uint16_t word, std::uint16_t byte_mask, std::string* text);
  std::string VoiceWriteMeaning(int reg, std::uint16_t word, std::uint16_t byte_mask) const;
  std::string GlobalWriteMeaning(int reg, std::uint16_t word) const;
  std::string RegisterTitle(std::uint8_t reg) const;
  int voice() const { return voice_select_ & (pc::gf1::kVoices - 1); }

  std::uint16_t base_;
  std::uint8_t voice_select_ = 0;
  std::uint8_t register_select_ = 0;
  std::uint32_t dram_address_ = 0;
  // What each voice's word registers were last given, to tell the addresses they make up.
  std::array<std::array<std::uint16_t, kVoiceRegisters>, pc::gf1::kVoices> voice_words_{};
};

}  // namespace host
