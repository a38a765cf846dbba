// The system BIOS: its data area at 0040:0000, the default interrupt vectors, the timer tick
// handler on IRQ0 and the keyboard buffer that the host types into.
#pragma once

#include <cstdint>

#include "pc/cpu.h"
#include "pc/memory.h"

namespace pc {

class Machine;

class Bios {
 public:
  // BIOS data area, as linear addresses.
  static constexpr std::uint32_t kMemorySizeKb = 0x413;  // word
  static constexpr std::uint32_t kKeyboardHead = 0x41A;  // word, offset from 0040h
  static constexpr std::uint32_t kKeyboardTail = 0x41C;  // word
  static constexpr std::uint16_t kKeyboardRingStart = 0x1E;
  static constexpr std::uint16_t kKeyboardRingEnd = 0x3E;  // one past the last word
  static constexpr std::uint32_t kVideoMode = 0x449;       // byte, kept by the video BIOS
  static constexpr std::uint32_t kTickCount = 0x46C;       // dword
  static constexpr std::uint32_t kMidnightFlag = 0x470;    // byte
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  // Where the ROM's own code lies.
  static constexpr FarPtr kIretStub{0xF000, 0xFF53};
  static constexpr FarPtr kTimerHandler{0xF000, 0xFEA5};
  static constexpr FarPtr kKeyboardService{0xF000, 0xE82E};

  explicit Bios(Machine& machine) : machine_(machine) {}

  // Fills the data area and the vector table as the ROM leaves them before booting DOS.
  void PowerOn();

  // A key as the keyboard interrupt would store it: scan code and character into the ring at
  // the tail. A full ring drops the key (the real BIOS beeps).
  bool PushKey(std::uint8_t scan_code, std::uint8_t ascii);
  bool KeyWaiting() const;
  std::uint32_t tick_count() const;

 private:
  void TimerTick(Regs& regs);
  void KeyboardService(Regs& regs);

  Machine& machine_;
};

}  // namespace pc
