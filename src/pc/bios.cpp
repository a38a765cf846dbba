/*
 * Keeps the BIOS state in the machine's own memory rather than in members, so a program reading or
 * changing the data area works on the very values these methods use. PowerOn has to run first: it
 * lays out the keyboard ring and installs the handlers. Keys then enter through PushKey at the
 * tail and leave through the Int 16h service at the head, while each timer interrupt advances the
 * tick count.
 */
#include "pc/bios.h"

#include "pc/machine.h"

namespace pc {

void Bios::PowerOn() {
  Memory& mem = machine_.memory();
  Cpu& cpu = machine_.cpu();

  // Every vector the ROM does not serve points at an IRET.
  cpu.Register(kIretStub, [](Regs&) {});
  // The stub goes in everywhere first; the vectors served below then replace it. Without it, an
  // interrupt nobody hooked, such as the 1Ch raised on each tick, would end in a Fault.
  for (int v = 0; v < 256; ++v) cpu.SetVector(static_cast<std::uint8_t>(v), kIretStub);
  mem.WriteRom(kIretStub.linear(), 0xCF);  // the IRET opcode, for anyone who looks

  cpu.Register(kTimerHandler, [this](Regs& r) { TimerTick(r); });
  cpu.SetVector(0x08, kTimerHandler);
  cpu.Register(kKeyboardService, [this](Regs& r) { KeyboardService(r); });
  cpu.SetVector(0x16, kKeyboardService);

  mem.Write16(kMemorySizeKb, static_cast<std::uint16_t>(mem.conventional_bytes() / 1024));
  mem.Write16(kKeyboardHead, kKeyboardRingStart);
  mem.Write16(kKeyboardTail, kKeyboardRingStart);
  mem.Write16(0x480, kKeyboardRingStart);  // ring start and end, as later BIOSes record them
  mem.Write16(0x482, kKeyboardRingEnd);
  mem.Write32(kTickCount, 0);
}

void Bios::TimerTick(Regs&) {
  Memory& mem = machine_.memory();
  std::uint32_t ticks = mem.Read32(kTickCount) + 1;
  // The count runs from 0 to 1800AFh; the next tick wraps it to 0 and raises the midnight flag.
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    mem.Write8(kMidnightFlag, 1);
  }
  mem.Write32(kTickCount, ticks);
  Regs user;
  machine_.Int86(0x1C, user);
  // End of interrupt, sent only after the 1Ch hook has returned.
  machine_.Out8(0x20, 0x20);
}

bool Bios::PushKey(std::uint8_t scan_code, std::uint8_t ascii) {
  Memory& mem = machine_.memory();
  const std::uint16_t tail = mem.Read16(kKeyboardTail);
  std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
  if (next >= kKeyboardRingEnd) next = kKeyboardRingStart;
  // One slot stays empty, since head equal to tail means an empty ring: 16 words hold 15 keys.
  // With the tail at 3Ch, next wraps to 1Eh, and a head at 1Eh means full.
  if (next == mem.Read16(kKeyboardHead)) return false;
  mem.Write16(0x400u + tail, static_cast<std::uint16_t>(ascii | (scan_code << 8)));
  mem.Write16(kKeyboardTail, next);
  return true;
}

bool Bios::KeyWaiting() const {
  const Memory& mem = machine_.memory();
  return mem.Read16(kKeyboardHead) != mem.Read16(kKeyboardTail);
}

std::uint32_t Bios::tick_count() const {
  return machine_.memory().Read32(kTickCount);
}

// Int 16h functions 00h (wait for a key; here: take one if there is one) and 01h (peek).
void Bios::KeyboardService(Regs& regs) {
  Memory& mem = machine_.memory();
  const std::uint16_t head = mem.Read16(kKeyboardHead);
  const bool waiting = head != mem.Read16(kKeyboardTail);
  switch (regs.ah()) {
    case 0x00:
    case 0x10:
      if (!waiting) {
        regs.ax = 0;
        return;
      }
      regs.ax = mem.Read16(0x400u + head);
      mem.Write16(kKeyboardHead, static_cast<std::uint16_t>(
                                     head + 2 >= kKeyboardRingEnd ? kKeyboardRingStart : head + 2));
      return;
    case 0x01:
    case 0x11:
      if (waiting) regs.ax = mem.Read16(0x400u + head);
      // Zero flag set means no key, and AX is then left alone.
      regs.flags =
          static_cast<std::uint16_t>(waiting ? regs.flags & ~kZeroFlag : regs.flags | kZeroFlag);
      return;
    default:
      return;
  }
}

}  // namespace pc
