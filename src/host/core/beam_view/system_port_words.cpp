/*
 * Puts accesses to the mainboard's timer, interrupt controller and keyboard ports into words, and
 * keeps the little state those words depend on. Follow picks the chip by port and expects one that
 * Claims accepts, since whatever is neither PIC nor PIT goes to Keyboard. Pit remembers how each
 * counter takes its divisor, and Pic which register a read of 20h gives. Both update this with or
 * without text, so accesses must arrive in bus order with none left out.
 */
#include "host/core/beam_view/system_port_words.h"

#include <cstdio>

#include "host/core/beam_view/words.h"
#include "pc/pit.h"

namespace host {

namespace {

using words::Byte;
using words::Dec;
using words::kRead;
using words::kWrite;

const char* IrqName(int irq) {
  static constexpr const char* kNames[8] = {"timer", "keyboard", "cascade", "COM2",
                                            "COM1",  "LPT2",     "floppy",  "LPT1"};
  return kNames[irq & 7];
}

// The divisor must not be 0; Pit turns a written 0 into 65536 before it calls this.
std::string Rate(std::uint32_t divisor) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f Hz", double(pc::Pit::kInputClockHz) / divisor);
  return text;
}

// Bits 6-7 pick the counter, 4-5 the access, 1-3 the mode and bit 0 BCD. So 36h reads as counter
// 0, low then high byte, mode 3 (square wave).
std::string ModeMeaning(std::uint8_t value) {
  static constexpr const char* kAccess[4] = {"latch", "low byte", "high byte",
                                             "low then high byte"};
  // The chip ignores the top mode bit when the middle one is set, so modes 6 and 7 repeat 2 and 3.
  static constexpr const char* kModes[8] = {"interrupt on terminal count",
                                            "one-shot",
                                            "rate generator",
                                            "square wave",
                                            "software strobe",
                                            "hardware strobe",
                                            "rate generator",
                                            "square wave"};
  const int counter = value >> 6;
  if (counter == 3) return "read-back";
  const int access = (value >> 4) & 3;
  if (access == 0) return "counter " + Dec(counter) + ": latch the count";
  return "counter " + Dec(counter) + ", " + kAccess[access] + ", mode " + Dec((value >> 1) & 7) +
         " (" + kModes[(value >> 1) & 7] + ")" + (value & 1 ? ", BCD" : "");
}

}  // namespace

bool SystemPortWords::Claims(std::uint16_t port) {
  return port == 0x20 || port == 0x21 || (port >= 0x40 && port <= 0x43) || port == 0x60 ||
         port == 0x64;
}

AccessGroup SystemPortWords::Follow(const PortAccess& a, std::string* text) {
  if (a.port == 0x20 || a.port == 0x21) return Pic(a, text);
  if (a.port >= 0x40 && a.port <= 0x43) return Pit(a, text);
  return Keyboard(a, text);
}

std::string SystemPortWords::InterruptText(std::uint8_t vector) {
  // These eight vectors stand for IRQ 0 to 7 in order: 09h is IRQ 1, the keyboard. Other vectors
  // are told without an IRQ.
  if (vector >= 0x08 && vector <= 0x0F) {
    const int irq = vector - 0x08;
    return "Interrupt taken: IRQ " + Dec(irq) + " (" + IrqName(irq) + ") through vector " +
           Byte(vector);
  }
  return "Interrupt taken through vector " + Byte(vector);
}

AccessGroup SystemPortWords::Pit(const PortAccess& a, std::string* text) {
  const auto value = static_cast<std::uint8_t>(a.value);
  if (a.port == 0x43) {
    if (!a.is_read()) {
      const int counter = value >> 6;
      const int access = (value >> 4) & 3;
      // Read-back (counter 3) and latch (access 0) commands program nothing and must leave the
      // counter as it is. A real mode write replaces the whole record, which also drops a low byte
      // still waiting for its high byte.
      if (counter < 3 && access != 0) counters_[static_cast<std::size_t>(counter)] = {access};
    }
    if (text) {
      *text = a.is_read() ? "PIT mode" + std::string(kRead) + Byte(value)
                          : "PIT mode" + std::string(kWrite) + Byte(value) + " (" +
                                ModeMeaning(value) + ")";
    }
    return AccessGroup::kPit;
  }
  const int n = a.port - 0x40;
  Counter& c = counters_[static_cast<std::size_t>(n)];
  const std::string name = "PIT counter " + Dec(n);
  if (a.is_read()) {
    if (text) *text = name + kRead + Byte(value);
    return AccessGroup::kPit;
  }
  std::string meaning;
  // In low-then-high mode the first byte is only held; the divisor is known when the second
  // arrives. A9h then 04h gives 04A9h, which is 1193.
  if (c.access == 3 && !c.high_next) {
    c.low = value;
    c.high_next = true;
    meaning = "divisor low byte";
  } else {
    std::uint32_t divisor = c.access == 1   ? value
                            : c.access == 2 ? std::uint32_t{value} << 8
                                            : c.low | (std::uint32_t{value} << 8);
    c.high_next = false;
    // The counter takes 0 as its longest count, 65536.
    if (divisor == 0) divisor = 65536;
    meaning = "divisor now " + Dec(divisor) + ": " + Rate(divisor);
  }
  if (text) *text = name + kWrite + Byte(value) + " (" + meaning + ")";
  return AccessGroup::kPit;
}

AccessGroup SystemPortWords::Pic(const PortAccess& a, std::string* text) {
  const auto value = static_cast<std::uint8_t>(a.value);
  if (a.is_read()) {
    if (text) {
      *text = a.port == 0x21 ? "PIC mask" + std::string(kRead) + Byte(value)
                             : std::string(pic_reads_in_service_ ? "PIC in-service register"
                                                                 : "PIC request register") +
                                   kRead + Byte(value);
    }
    return AccessGroup::kPic;
  }
  std::string said;
  if (a.port == 0x21) {
    // A set mask bit blocks its IRQ, so the complement lists those let through: FEh leaves only
    // bit 0, the timer.
    said = "PIC mask" + std::string(kWrite) + Byte(value) +
           " (IRQs let through: " + words::BitList(static_cast<std::uint8_t>(~value), 8) + ")";
  } else if (value & 0x10) {
    said = "PIC initialisation (ICW1)" + std::string(kWrite) + Byte(value);
  } else if ((value & 0x18) == 0x08) {
    // Bit 0 counts only when bit 1 is set: 0Bh selects the in-service register, 0Ah the request
    // register, and 08h keeps the earlier choice.
    if (value & 2) pic_reads_in_service_ = value & 1;
    said = "PIC OCW3" + std::string(kWrite) + Byte(value) + " (reads of 20h give the " +
           (pic_reads_in_service_ ? "in-service" : "request") + " register)";
  } else if (value == 0x20) {
    said = "PIC end of interrupt";
  } else if ((value & 0xF8) == 0x60) {
    said = "PIC end of interrupt for IRQ " + Dec(value & 7);
  } else {
    said = "PIC OCW2" + std::string(kWrite) + Byte(value);
  }
  if (text) *text = said;
  return AccessGroup::kPic;
}

AccessGroup SystemPortWords::Keyboard(const PortAccess& a, std::string* text) {
  const auto value = static_cast<std::uint8_t>(a.value);
  // No state is kept here, so without text there is nothing to do. Bit 7 of the data marks a
  // released key: 9Eh is scan code 1Eh, released.
  if (text) {
    const bool data = a.port == 0x60;
    if (a.is_read()) {
      *text = data ? "Keyboard data" + std::string(kRead) + Byte(value) + " (scan code " +
                         Byte(value & 0x7F) + (value & 0x80 ? ", released)" : ", pressed)")
                   : "Keyboard controller status" + std::string(kRead) + Byte(value);
    } else {
      *text = (data ? "Keyboard data" : "Keyboard controller command") + std::string(kWrite) +
              Byte(value);
    }
  }
  return AccessGroup::kKeyboard;
}

}  // namespace host
