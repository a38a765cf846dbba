/*
 * Follows port traffic to a GF1 and turns each access into a group and, when asked, a line of
 * text. A word access is first split into two byte accesses, except at data low; writes then go
 * through Write and, for the data ports, WriteRegister, while reads go through Read, which changes
 * nothing. The data ports mean nothing by themselves: they act on the register and voice last
 * selected, so accesses must come in the order the program made them. State is updated whether or
 * not text is wanted, and before the text is built, since the text quotes the values after the
 * write.
 */
#include "host/core/beam_view/gf1_port_words.h"

#include <cstdio>

#include "host/core/beam_view/words.h"

namespace host {

namespace gf1 = pc::gf1;

namespace {

using words::Byte;
using words::Dec;
using words::kRead;
using words::kWrite;

constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::uint16_t kHighByte = 0xFF00;
constexpr std::uint16_t kBothBytes = 0xFFFF;

// The table is indexed unchecked and has 14 names, so `reg` must be 0 to 13. RegisterTitle keeps
// to this by calling IsVoiceRegister first and passing the number with the read form taken off.
const char* VoiceRegisterName(int reg) {
  static constexpr const char* kNames[] = {
      "Voice Control",   "Frequency Control",  "Loop Start High",      "Loop Start Low",
      "Loop End High",   "Loop End Low",       "Volume Ramp Rate",     "Volume Ramp Start",
      "Volume Ramp End", "Current Volume",     "Current Address High", "Current Address Low",
      "Pan Position",    "Volume Ramp Control"};
  return kNames[reg];
}

// A number with no case here is called just "register"; RegisterTitle puts the number itself in
// front, so the text still tells which one it was.
std::string GlobalRegisterName(int reg) {
  switch (reg) {
    case gf1::kActiveVoices:
      return "Active Voices";
    case gf1::kDramDmaControl:
      return "DRAM DMA Control";
    case gf1::kDmaStartAddress:
      return "DMA Start Address";
    case gf1::kDramIoAddressLow:
      return "DRAM I/O Address Low";
    case gf1::kDramIoAddressHigh:
      return "DRAM I/O Address High";
    case gf1::kTimerControl:
      return "Timer Control";
    case 0x46:
      return "Timer 1 Count";
    case 0x47:
      return "Timer 2 Count";
    case 0x48:
      return "Sampling Frequency";
    case gf1::kSamplingControl:
      return "Sampling Control";
    case gf1::kReset:
      return "Reset";
    case gf1::kIrqSource:
      return "IRQ Source";
    default:
      return "register";
  }
}

// The read form is cleared before the comparison, so a voice register selected for reading is
// grouped and named like the same register selected for writing.
bool IsVoiceRegister(std::uint8_t reg) {
  return (reg & ~gf1::kReadForm) <= gf1::kLastVoiceRegister;
}

// Replaces only the bits set in `byte_mask`: 1234h given 5600h under mask FF00h becomes 5634h.
std::uint16_t Merge(std::uint16_t old_word, std::uint16_t word, std::uint16_t byte_mask) {
  return static_cast<std::uint16_t>((old_word & ~byte_mask) | (word & byte_mask));
}

// A sample address: the high register's bits 12-0 are address bits 19-7, the low register's bits
// 15-9 are bits 6-0.
std::string SampleAddress(std::uint16_t high, std::uint16_t low) {
  // High 0001h and low 0200h give 80h + 1 = 81h. The largest result is FFFFFh, which is why five
  // digits are enough.
  return words::Hex((std::uint32_t{high & 0x1FFFu} << 7) | (low >> 9), 5);
}

// Voice Control and Volume Ramp Control are both read through VoiceControl, as they share the
// stop, loop, direction and interrupt bits. `voice` chooses what differs: the sample width for a
// voice, roll over for a ramp. The two-way bit is told only when looping is on.
std::string ControlMeaning(std::uint8_t bits, bool voice) {
  const gf1::VoiceControl c{bits};
  std::string text = c.is_stopped() ? "stopped" : "running";
  if (voice) text += c.is_16bit() ? ", 16-bit" : ", 8-bit";
  if (!voice && (bits & gf1::RampControl::kRollover)) text += ", roll over";
  if (c.loops()) text += c.is_bidirectional() ? ", looping both ways" : ", looping";
  if (c.is_decreasing()) text += ", backwards";
  if (c.irq_enabled()) text += ", interrupt on";
  return text;
}

std::string Fixed3(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

bool Gf1PortWords::Claims(std::uint16_t port) const {
  // Kept as a signed int so that a port below the base gives a negative offset and fails both
  // ranges, where an unsigned 16-bit one would wrap round to a large number.
  const int offset = port - base_;
  return (offset >= 0 && offset <= 0xF) ||
         (offset >= gf1::kVoiceSelectPort && offset <= gf1::kDramDataPort);
}

AccessGroup Gf1PortWords::Follow(const PortAccess& a, std::string* text) {
  const auto offset = static_cast<std::uint16_t>(a.port - base_);
  // Data low is the card's one 16-bit port; elsewhere a word is two byte accesses.
  if (a.width == 16 && offset != gf1::kDataLowPort) {
    // The low byte goes first, at the port itself, then the high byte at the next port: 0503h
    // becomes 03h, then 05h. Both halves are followed even without text, because either may change
    // a select or the DRAM address. The group returned is the first half's, and the calls go no
    // deeper since both are 8 bits wide.
    std::string first, second;
    const PortAccess low{a.time, a.dir, 8, a.port, static_cast<std::uint16_t>(a.value & 0xFF)};
    const PortAccess high{a.time, a.dir, 8, static_cast<std::uint16_t>(a.port + 1),
                          static_cast<std::uint16_t>(a.value >> 8)};
    const AccessGroup group = Follow(low, text ? &first : nullptr);
    Follow(high, text ? &second : nullptr);
    if (text) *text = first + "; " + second;
    return group;
  }
  if (a.is_read()) return Read(offset, a.value, a.width, text);
  // The mask tells which half of a 16-bit register the write reaches. A byte for data high is
  // moved to the upper half to match, so 05h arrives as 0500h with mask FF00h, and WriteRegister
  // finds a byte register's data in bits 15-8 whether it came as a byte or in a word.
  const std::uint16_t mask = a.width == 16                  ? kBothBytes
                             : offset == gf1::kDataHighPort ? kHighByte
                                                            : kLowByte;
  const std::uint16_t value =
      offset == gf1::kDataHighPort ? static_cast<std::uint16_t>(a.value << 8) : a.value;
  return Write(offset, value, mask, text);
}

AccessGroup Gf1PortWords::Write(std::uint16_t offset, std::uint16_t value, std::uint16_t mask,
                                std::string* text) {
  const auto say = [&](const std::string& what) {
    if (text) *text = what;
  };
  switch (offset) {
    case gf1::kMixControlPort:
      say("GF1 Mix Control" + std::string(kWrite) + Byte(value) + " (line out " +
          (gf1::MixControl{static_cast<std::uint8_t>(value)}.line_out_disabled() ? "off" : "on") +
          ")");
      return AccessGroup::kGf1Global;
    case gf1::kVoiceSelectPort:
      // Held as written; voice() cuts it down to a valid voice number wherever it is used as an
      // index.
      voice_select_ = static_cast<std::uint8_t>(value);
      say("GF1 voice select" + std::string(kWrite) + Dec(voice_select_));
      return AccessGroup::kGf1Voice;
    case gf1::kRegisterSelectPort:
      register_select_ = static_cast<std::uint8_t>(value);
      say("GF1 register select" + std::string(kWrite) + Byte(value) + " (" +
          RegisterTitle(register_select_) + ")");
      return IsVoiceRegister(register_select_) ? AccessGroup::kGf1Voice : AccessGroup::kGf1Global;
    case gf1::kDataLowPort:
    case gf1::kDataHighPort:
      return WriteRegister(value, mask, text);
    case gf1::kDramDataPort:
      // The followed address stays where it is after a data access; only writes to the two DRAM
      // address registers move it.
      say("GF1 DRAM " + words::Hex(dram_address_, 5) + kWrite + Byte(value));
      return AccessGroup::kGf1Global;
    default:
      // Claims takes a whole block of 16 ports at the base, so ports without a case of their own
      // come here and still get a line.
      say("GF1 port " + words::Hex(static_cast<unsigned>(base_ + offset), 3) + kWrite +
          Byte(value) + " (not decoded)");
      return AccessGroup::kGf1Global;
  }
}

AccessGroup Gf1PortWords::Read(std::uint16_t offset, std::uint16_t value, int width,
                               std::string* text) {
  // Only data low arrives here 16 bits wide, since Follow has split the other words.
  const std::string shown = width == 16 ? words::Word(value) : Byte(value);
  const auto say = [&](const std::string& what) {
    if (text) *text = what + kRead + shown;
  };
  switch (offset) {
    case gf1::kIrqStatusPort:
      say("GF1 IRQ status");
      return AccessGroup::kGf1Global;
    case gf1::kVoiceSelectPort:
      say("GF1 voice select");
      return AccessGroup::kGf1Voice;
    case gf1::kRegisterSelectPort:
      say("GF1 register select");
      return IsVoiceRegister(register_select_) ? AccessGroup::kGf1Voice : AccessGroup::kGf1Global;
    case gf1::kDataLowPort:
    case gf1::kDataHighPort:
      say("GF1 " + RegisterTitle(register_select_) +
          (offset == gf1::kDataHighPort ? ", high byte"
           : width == 8                 ? ", low byte"
                                        : ""));
      return IsVoiceRegister(register_select_) ? AccessGroup::kGf1Voice : AccessGroup::kGf1Global;
    case gf1::kDramDataPort:
      say("GF1 DRAM " + words::Hex(dram_address_, 5));
      return AccessGroup::kGf1Global;
    default:
      say("GF1 port " + words::Hex(static_cast<unsigned>(base_ + offset), 3));
      return AccessGroup::kGf1Global;
  }
}

// The register the select names, as a program meant it: the voice's for voice registers.
std::string Gf1PortWords::RegisterTitle(std::uint8_t reg) const {
  const int plain = reg & ~gf1::kReadForm;
  if (IsVoiceRegister(reg)) {
    return "voice " + Dec(voice()) + ", " + Byte(reg) + " " + VoiceRegisterName(plain);
  }
  // Global registers are looked up by the whole number, with the read form left in, unlike the
  // voice registers above.
  return Byte(reg) + " " + GlobalRegisterName(reg);
}

// As the card takes it: voice registers through the selected voice, word registers whole or a
// byte at a time, byte registers through data high only.
AccessGroup Gf1PortWords::WriteRegister(std::uint16_t word, std::uint16_t mask, std::string* text) {
  const std::uint8_t reg = register_select_;
  const std::string byte_part = mask == kLowByte ? ", low byte" : "";
  // Left empty for a whole word, which is printed in other ways below. A write that is ignored
  // always has the low byte mask, so its text does have a value to show.
  const std::string shown = mask == kBothBytes ? "" : Byte(mask == kHighByte ? word >> 8 : word);
  if (reg <= gf1::kLastVoiceRegister) {
    std::uint16_t& held = voice_words_[static_cast<std::size_t>(voice())][reg];
    // A word register takes either half; a byte register takes a write only if it includes the
    // upper half.
    const bool taken = gf1::IsWordRegister(reg) || (mask & kHighByte);
    if (taken) held = Merge(held, word, mask);
    if (text) {
      *text = "GF1 " + RegisterTitle(reg) + byte_part + kWrite +
              (taken ? VoiceWriteMeaning(reg, held, mask)
                     : shown + " (ignored: byte registers take their data through data high)");
    }
    return AccessGroup::kGf1Voice;
  }
  std::uint16_t shown_word = word;
  if (reg == gf1::kDramIoAddressLow) {
    // Merges into address bits 15-0 and keeps bits 19-16: with the address at 2ABCDh, a low byte
    // of 34h gives 2AB34h.
    const auto low =
        static_cast<std::uint16_t>(Merge(static_cast<std::uint16_t>(dram_address_), word, mask));
    dram_address_ = (dram_address_ & 0xF0000) | low;
    shown_word = low;
  } else if (!gf1::IsWordRegister(reg) && (mask & kHighByte) && reg == gf1::kDramIoAddressHigh) {
    // The low four bits of the data byte become address bits 19-16: 03h turns 2AB34h into 3AB34h.
    dram_address_ = (std::uint32_t{(word >> 8) & 0x0Fu} << 16) | (dram_address_ & 0xFFFF);
  }
  if (text) {
    const bool byte_register = !gf1::IsWordRegister(reg);
    *text = "GF1 " + RegisterTitle(reg) + byte_part + kWrite;
    if (byte_register && !(mask & kHighByte)) {
      *text += shown + " (ignored: byte registers take their data through data high)";
    } else if (byte_register) {
      *text += GlobalWriteMeaning(reg, word);
    } else {
      *text += (mask == kBothBytes ? words::Word(shown_word) : shown) +
               (reg == gf1::kDramIoAddressLow
                    ? " (DRAM address now " + words::Hex(dram_address_, 5) + ")"
                    : "");
    }
  }
  return AccessGroup::kGf1Global;
}

// `word` is the whole register after the write, not just the byte written, and must already be
// stored in voice_words_, because the address texts join it with its partner register from there.
std::string Gf1PortWords::VoiceWriteMeaning(int reg, std::uint16_t word, std::uint16_t mask) const {
  const auto& w = voice_words_[static_cast<std::size_t>(voice())];
  const auto byte = static_cast<std::uint8_t>(word >> 8);
  // Shows only the half that was written, while the meaning beside it comes from the whole
  // register.
  const std::string value = mask == kLowByte    ? Byte(word)
                            : mask == kHighByte ? Byte(word >> 8)
                                                : words::Word(word);
  switch (reg) {
    case gf1::kVoiceControl:
      return Byte(byte) + " (" + ControlMeaning(byte, true) + ")";
    case gf1::kFrequencyControl:
      // Bits 15-1: a step through the sample of value / 512 per output sample.
      if (mask != kBothBytes) return value;
      // 0400h gives 512, which is 1.000 of a sample a step. A single byte has already returned as
      // its bare value.
      return Dec(word >> 1) + " (" + Fixed3((word >> 1) / 512.0) + " of a sample a step)";
    case gf1::kLoopStartHigh:
    case gf1::kLoopStartLow:
      return value + " (loop start now " +
             SampleAddress(w[gf1::kLoopStartHigh], w[gf1::kLoopStartLow]) + ")";
    case gf1::kLoopEndHigh:
    case gf1::kLoopEndLow:
      return value + " (loop end now " + SampleAddress(w[gf1::kLoopEndHigh], w[gf1::kLoopEndLow]) +
             ")";
    case gf1::kCurrentAddressHigh:
    case gf1::kCurrentAddressLow:
      return value + " (address now " +
             SampleAddress(w[gf1::kCurrentAddressHigh], w[gf1::kCurrentAddressLow]) + ")";
    case gf1::kVolumeRampRate: {
      const gf1::RampRate rate{byte};
      const std::uint32_t every = rate.samples_per_update();
      return Byte(byte) + " (a step of " + Dec(rate.increment()) + " every " +
             (every == 1 ? std::string("sample") : Dec(every) + " samples") + ")";
    }
    case gf1::kCurrentVolume:
      // The volume is in bits 15-4, so FFF0h is the full 4095.
      return value + " (volume now " + Dec(word >> 4) + " of 4095)";
    case gf1::kPanPosition:
      return Dec(byte & 0x0F) + " (0 left, 15 right)";
    case gf1::kVolumeRampControl:
      return Byte(byte) + " (ramp " + ControlMeaning(byte, false) + ")";
    default:
      return value;
  }
}

// Called only for writes that include the upper half, which is where a byte register's data lies.
std::string Gf1PortWords::GlobalWriteMeaning(int reg, std::uint16_t word) const {
  const auto byte = static_cast<std::uint8_t>(word >> 8);
  switch (reg) {
    case gf1::kActiveVoices: {
      const int voices = gf1::ActiveVoicesFrom(byte);
      return Byte(byte) + " (" + Dec(voices) + " voices, output at " +
             Dec(gf1::OutputRateHz(voices)) + " Hz)";
    }
    case gf1::kReset: {
      const gf1::ResetControl r{byte};
      return Byte(byte) + " (" + (r.is_running() ? "running" : "held in reset") + ", DAC " +
             (r.dac_enabled() ? "on" : "off") + ", interrupts " + (r.irq_enabled() ? "on" : "off") +
             ")";
    }
    case gf1::kDramIoAddressHigh:
      return Byte(byte) + " (DRAM address now " + words::Hex(dram_address_, 5) + ")";
    default:
      return Byte(byte);
  }
}

}  // namespace host
