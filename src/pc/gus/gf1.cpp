// The card as the program sees it: ports, the register select and data protocol, the global
// registers and the DRAM port.
#include "pc/gus/gf1.h"

namespace pc {

namespace {

constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::uint16_t kHighByte = 0xFF00;
constexpr std::uint16_t kBothBytes = 0xFFFF;

// Byte-wide registers occupy the upper half of the 16-bit register word, so their value is read
// and written through data high.
constexpr std::uint16_t InHighByte(std::uint8_t value) {
  return static_cast<std::uint16_t>(value << 8);
}

// Drops the read-form bit first, so both forms of a voice register number count. WriteRegister
// compares the plain number instead.
bool IsVoiceRegister(std::uint8_t reg) {
  return (reg & ~gf1::kReadForm) <= gf1::kLastVoiceRegister;
}

}  // namespace

// The card answers at base + 0..Fh and base + 102h..107h; base + 100h and 101h (MIDI) are left
// to the open bus, so that port 300h stays nobody's even with the card at 200h.
void Gf1::ClaimPorts(IoBus& bus) {
  bus.Claim(base_, static_cast<std::uint16_t>(base_ + 0xF), *this);
  bus.Claim(static_cast<std::uint16_t>(base_ + gf1::kVoiceSelectPort),
            static_cast<std::uint16_t>(base_ + gf1::kDramDataPort), *this);
}

std::uint8_t Gf1::In8(std::uint16_t port) {
  // Catching up comes before the access, so that a read sees the card as of this moment and a
  // write affects only what follows it.
  RenderUpToNow();
  switch (static_cast<std::uint16_t>(port - base_)) {
    case gf1::kIrqStatusPort:
      return IrqStatus();
    case gf1::kVoiceSelectPort:
      return voice_select_;
    case gf1::kRegisterSelectPort:
      return register_select_;
    case gf1::kDataLowPort:
      // Either half runs the whole register read, side effects included: reading the IRQ source
      // acknowledges the interrupt through this port just as through data high.
      return static_cast<std::uint8_t>(ReadRegister(register_select_));
    case gf1::kDataHighPort:
      return static_cast<std::uint8_t>(ReadRegister(register_select_) >> 8);
    case gf1::kDramDataPort:
      // The DRAM address does not advance by itself; the program sets it anew for each byte it
      // wants.
      return dram_[dram_address_];
    default:
      return 0xFF;
  }
}

void Gf1::Out8(std::uint16_t port, std::uint8_t value) {
  RenderUpToNow();
  switch (static_cast<std::uint16_t>(port - base_)) {
    case gf1::kMixControlPort:
      mix_control_.bits = value;
      break;
    case gf1::kVoiceSelectPort:
      voice_select_ = value;
      break;
    case gf1::kRegisterSelectPort:
      register_select_ = value;
      break;
    case gf1::kDataLowPort:
      WriteRegister(register_select_, value, kLowByte);
      break;
    case gf1::kDataHighPort:
      // The byte is moved to its place in the word, and the mask tells WriteRegister which half is
      // real.
      WriteRegister(register_select_, InHighByte(value), kHighByte);
      break;
    case gf1::kDramDataPort:
      dram_[dram_address_] = value;
      break;
    default:
      break;
  }
}

// Data low is the card's one 16-bit port: a word access there carries the whole register.
std::uint16_t Gf1::In16(std::uint16_t port) {
  if (port - base_ != gf1::kDataLowPort) return IoDevice::In16(port);
  RenderUpToNow();
  return ReadRegister(register_select_);
}

void Gf1::Out16(std::uint16_t port, std::uint16_t value) {
  if (port - base_ != gf1::kDataLowPort) {
    IoDevice::Out16(port, value);
    return;
  }
  RenderUpToNow();
  WriteRegister(register_select_, value, kBothBytes);
}

std::uint16_t Gf1::ReadRegister(std::uint8_t reg) {
  if (IsVoiceRegister(reg)) return selected_voice().Read(reg);
  // Registers with no case of their own read back as they were last written.
  switch (reg) {
    case gf1::kActiveVoices:
    case gf1::kActiveVoices | gf1::kReadForm:
      return InHighByte(active_voices_bits_);
    case gf1::kDramIoAddressLow:
      return static_cast<std::uint16_t>(dram_address_);
    case gf1::kDramIoAddressHigh:
      return InHighByte(static_cast<std::uint8_t>(dram_address_ >> 16));
    case gf1::kReset:
      return InHighByte(reset_.bits);
    case gf1::kIrqSource:
      return InHighByte(ReadIrqSource());
    default:
      return held_registers_[reg];
  }
}

// The mask marks the bits of the word that count; the others keep their old value. A held word
// register at 1234h that gets 56h through data high arrives as 5600h with mask FF00h and becomes
// 5634h.
void Gf1::WriteRegister(std::uint8_t reg, std::uint16_t word, std::uint16_t byte_mask) {
  if (reg <= gf1::kLastVoiceRegister) {
    selected_voice().Write(reg, word, byte_mask);
    return;
  }
  if (reg == gf1::kDramIoAddressLow) {
    // Only the low 16 of the address's 20 bits may change here. With the address at 2ABCDh,
    // writing 12h through data low gives 2AB12h.
    const std::uint32_t low = (dram_address_ & ~byte_mask) | (word & byte_mask);
    dram_address_ = (dram_address_ & 0xF0000) | (low & 0xFFFF);
    return;
  }
  if (gf1::IsWordRegister(reg)) {
    held_registers_[reg] =
        static_cast<std::uint16_t>((held_registers_[reg] & ~byte_mask) | (word & byte_mask));
    return;
  }
  // What is left is byte-wide, so a write through data low alone changes nothing, and a word write
  // uses its upper byte.
  if (byte_mask & kHighByte) WriteGlobalByte(reg, static_cast<std::uint8_t>(word >> 8));
}

void Gf1::WriteGlobalByte(std::uint8_t reg, std::uint8_t value) {
  switch (reg) {
    case gf1::kActiveVoices: {
      const int before = active_voices();
      active_voices_bits_ = value;
      // The count is compared, not the raw bits, so a write that leaves the number of voices
      // unchanged does not disturb the output timing. On a change, Deliver comes first, while the
      // old rate still applies to what has been rendered; Reanchor then goes over to the rate of
      // the new count.
      if (active_voices() != before) {
        Deliver();
        Reanchor(gf1::OutputRateHz(active_voices()));
      }
      break;
    }
    case gf1::kDramIoAddressHigh:
      // Replaces bits 16 to 19 and keeps the rest: writing 2 with the address at 0ABCDh gives
      // 2ABCDh.
      dram_address_ = (std::uint32_t{value & 0x0Fu} << 16) | (dram_address_ & 0xFFFF);
      break;
    case gf1::kReset:
      reset_.bits = value;
      // Judged by the value just stored: any write that leaves the card not running drops the
      // pending interrupts of every voice.
      if (!reset_.is_running()) {
        for (gf1::Voice& v : voices_) v.ClearIrqs();
      }
      break;
    default:
      held_registers_[reg] = InHighByte(value);
      break;
  }
}

// Names the lowest voice with an interrupt pending and acknowledges it.
std::uint8_t Gf1::ReadIrqSource() {
  // One voice is reported per read, so with several pending the program reads again until none is
  // named. A voice with both kinds pending reports them together, and both are cleared.
  for (int n = 0; n < gf1::kVoices; ++n) {
    gf1::Voice& v = voices_[n];
    if (!v.wavetable_irq_pending() && !v.ramp_irq_pending()) continue;
    std::uint8_t source = gf1::kIrqSourceAlwaysSet | static_cast<std::uint8_t>(n);
    // These two bits work in reverse: set means that this kind is not pending.
    if (!v.wavetable_irq_pending()) source |= gf1::kIrqSourceNoWavetable;
    if (!v.ramp_irq_pending()) source |= gf1::kIrqSourceNoVolumeRamp;
    v.ClearIrqs();
    return source;
  }
  // Nothing pending: both reversed bits are set, which tells this answer from a real report
  // whatever the voice bits say.
  return gf1::kIrqSourceNoWavetable | gf1::kIrqSourceNoVolumeRamp | gf1::kIrqSourceAlwaysSet |
         gf1::kIrqSourceVoiceMask;
}

// Gathers the kinds pending over all voices without clearing them; acknowledging is left to
// ReadIrqSource.
std::uint8_t Gf1::IrqStatus() const {
  std::uint8_t status = 0;
  for (const gf1::Voice& v : voices_) {
    if (v.wavetable_irq_pending()) status |= gf1::kIrqStatusWavetable;
    if (v.ramp_irq_pending()) status |= gf1::kIrqStatusVolumeRamp;
  }
  return status;
}

}  // namespace pc
