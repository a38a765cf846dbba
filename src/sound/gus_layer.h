// The only code that touches the sound card: finding it, resetting it, filling its DRAM and
// programming single voices of its GF1 synthesiser. Plain port sequences, no status checks
// (except the probe), so that without a card every write simply goes nowhere.
#pragma once

#include <array>
#include <cstdint>

#include "pc/program_face.h"

namespace sound {

// The card's seven ports, all derived from its base port.
struct GusPorts {
  std::uint16_t mix_control;      // base + 0
  std::uint16_t irq_status;       // base + 6
  std::uint16_t voice_select;     // base + 102h: the voice the next voice register access names
  std::uint16_t register_select;  // base + 103h
  std::uint16_t data_low;         // base + 104h: word registers, one 16-bit access
  std::uint16_t data_high;        // base + 105h: byte registers, or a word's upper byte
  std::uint16_t dram_data;        // base + 107h: one DRAM byte at the I/O address

  static constexpr GusPorts FromBase(std::uint16_t base) {
    return {base,
            static_cast<std::uint16_t>(base + 0x006),
            static_cast<std::uint16_t>(base + 0x102),
            static_cast<std::uint16_t>(base + 0x103),
            static_cast<std::uint16_t>(base + 0x104),
            static_cast<std::uint16_t>(base + 0x105),
            static_cast<std::uint16_t>(base + 0x107)};
  }
  bool operator==(const GusPorts&) const = default;
};

inline constexpr std::uint16_t kDefaultGusBase = 0x240;

// GF1 logarithmic volumes (4-bit exponent, 8-bit mantissa, low 4 bits clear) per level 0..63.
inline constexpr std::array<std::uint16_t, 64> VolumeTable = {
    0x6D60, 0x9C70, 0xA8D0, 0xAB50, 0xADD0, 0xB800, 0xB940, 0xBA50, 0xBB80, 0xBC90, 0xBDA0,
    0xBEC0, 0xBFE0, 0xC870, 0xC8F0, 0xC980, 0xCA00, 0xCA80, 0xCB00, 0xCB80, 0xCBF0, 0xCC70,
    0xCCF0, 0xCD70, 0xCDE0, 0xCE70, 0xCEE0, 0xCF50, 0xCFD0, 0xD820, 0xD860, 0xD8A0, 0xD8D0,
    0xD910, 0xD960, 0xD990, 0xD9C0, 0xDA10, 0xDA40, 0xDA70, 0xDAB0, 0xDAE0, 0xDB20, 0xDB50,
    0xDB90, 0xDBD0, 0xDC00, 0xDC40, 0xDC80, 0xDCC0, 0xDCE0, 0xDD20, 0xDD70, 0xDD90, 0xDDD0,
    0xDE00, 0xDE40, 0xDE60, 0xDEB0, 0xDED0, 0xDF20, 0xDF50, 0xDF90, 0xDFC0,
};
inline constexpr std::uint8_t kTopVolumeLevel = 63;

// The card's output rate divided by 1024, for 14 to 32 active voices.
inline constexpr std::array<std::uint8_t, 19> DivisorTable = {
    43, 40, 37, 35, 33, 31, 30, 28, 27, 26, 25, 24, 23, 22, 21, 20, 20, 19, 18,
};
// The player always runs the card with 14 active voices.
inline constexpr std::uint8_t kActiveVoiceCount = 14;

// Values for the voice control register (00h).
inline constexpr std::uint8_t kVoiceStop = 0x03;      // stopped and stop bits
inline constexpr std::uint8_t kVoicePlayOnce = 0x00;  // forward, 8-bit, no loop, no interrupt
inline constexpr std::uint8_t kVoiceLoop = 0x08;      // loop enable bit

class GusLayer {
 public:
  explicit GusLayer(pc::ProgramFace& face) : face_(face) {}

  const GusPorts& ports() const { return ports_; }

  void GusDelay();
  // 0 when a card answered at one of 200h, 210h, ..., 280h (and the ports now follow it), 1 when
  // none did (the ports stay as they were).
  std::uint16_t GusProbe();
  void GusSetBase(std::uint16_t base) { ports_ = GusPorts::FromBase(base); }
  void GusReset();

  void GusSetVoiceControl(std::uint8_t voice, std::uint8_t value);
  void GusSetPan(std::uint8_t voice, std::uint8_t pan);
  void GusSetVolume(std::uint8_t voice, std::uint8_t level);
  // A quick upward ramp from nearly silent to the level, so that a note does not click in.
  void GusRampVolume(std::uint8_t voice, std::uint8_t level);
  void GusSetFrequency(std::uint8_t voice, std::uint16_t frequency);
  void GusSetVoiceAddresses(std::uint8_t voice, std::uint32_t start, std::uint32_t loop_start,
                            std::uint32_t end);
  void GusUpload(pc::FarPtr from, std::uint32_t dram_address, std::uint16_t count);

  void SoundOutputOn();

 private:
  // A line's worth of port work each, as an assembler macro is: their accesses are placed at the
  // line that uses them.
  void SelectVoice(std::uint8_t voice, pc::CodeSite at = pc::CodeSite::Here()) {
    face_.Out8(ports_.voice_select, voice, at);
  }
  void WriteByte(std::uint8_t reg, std::uint8_t value, pc::CodeSite at = pc::CodeSite::Here());
  void WriteWord(std::uint8_t reg, std::uint16_t value, pc::CodeSite at = pc::CodeSite::Here());
  void ReadRegister(std::uint8_t reg, pc::CodeSite at = pc::CodeSite::Here());
  void ClearPendingInterrupts();
  bool DramAnswersAt(std::uint16_t base);

  pc::ProgramFace& face_;
  GusPorts ports_ = GusPorts::FromBase(kDefaultGusBase);
};

// A DRAM byte address as a voice's high/low address register pair takes it.
struct VoiceAddress {
  std::uint16_t high;  // address bits 7..19 in bits 0..12
  std::uint16_t low;   // address bits 0..6 in bits 9..15
};
constexpr VoiceAddress SplitVoiceAddress(std::uint32_t a) {
  return {static_cast<std::uint16_t>(a >> 7), static_cast<std::uint16_t>((a & 0x7F) << 9)};
}

}  // namespace sound
