// The machine's devices under any program at all: the input is a sequence of port reads and
// writes (mostly at the ports the devices answer), video memory and plain memory accesses, time
// passing, the interrupt flag, and software interrupts into the BIOS and DOS with any registers.
// A fault the machine reports for a program that jumps where no code is, or a program ending
// through DOS, is the program's business; anything else the machine does wrong is a finding.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pc/fault.h"
#include "pc/machine.h"

namespace {

// The ports of the PIC, the PIT, the VGA and the sound card at 240h, and the delay port.
constexpr std::array<std::uint16_t, 36> kDevicePorts = {
    0x020, 0x021, 0x040, 0x041, 0x042, 0x043, 0x3C0, 0x3C1, 0x3C2, 0x3C4, 0x3C5, 0x3C6,
    0x3C7, 0x3C8, 0x3C9, 0x3CA, 0x3CC, 0x3CE, 0x3CF, 0x3D4, 0x3D5, 0x3DA, 0x3B4, 0x3BA,
    0x240, 0x246, 0x248, 0x249, 0x24B, 0x24F, 0x342, 0x343, 0x344, 0x345, 0x347, 0x300,
};
constexpr std::array<std::uint8_t, 6> kVectors = {0x10, 0x16, 0x21, 0x08, 0x1C, 0x1A};

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint16_t DevicePort() { return kDevicePorts[Byte() % kDevicePorts.size()]; }
  std::uint32_t VideoAddress() {
    return pc::kVideoWindowStart + ((Word() | std::uint32_t{Byte()} << 16) & 0x1FFFF);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void Interrupt(pc::Machine& m, Input& in) {
  const std::uint8_t vector = kVectors[in.Byte() % kVectors.size()];
  pc::Regs r;
  r.ax = in.Word();
  r.bx = in.Word();
  r.cx = in.Word();
  r.dx = in.Word();
  r.si = in.Word();
  r.di = in.Word();
  r.ds = in.Word();
  r.es = in.Word();
  m.Int86(vector, r);
}

void Step(pc::Machine& m, Input& in) {
  pc::Memory& mem = m.memory();
  switch (in.Byte() % 16) {
    case 0:
      m.Out8(in.DevicePort(), in.Byte());
      break;
    case 1:
      m.In8(in.DevicePort());
      break;
    case 2:
      m.Out16(in.DevicePort(), in.Word());
      break;
    case 3:
      m.In16(in.DevicePort());
      break;
    case 4:
      m.Out8(in.Word(), in.Byte());
      break;
    case 5:
      m.In8(in.Word());
      break;
    case 6:
      mem.Write8(in.VideoAddress(), in.Byte());
      break;
    case 7:
      mem.Read8(in.VideoAddress());
      break;
    case 8:
      mem.Write16(in.VideoAddress(), in.Word());
      break;
    case 9:
      mem.Write32(in.VideoAddress(), std::uint32_t{in.Word()} << 16 | in.Word());
      break;
    case 10:
      mem.Read32(in.VideoAddress());
      break;
    case 11:
      Interrupt(m, in);
      break;
    case 12:
      m.RunFor(pc::Nanos{in.Byte()} * 4'000);
      break;
    case 13:
      in.Byte() & 1 ? m.Sti() : m.Cli();
      break;
    // Anywhere in the address space: the vector table, the BIOS data area, the ROM.
    case 14:
      mem.Write8((in.Word() | std::uint32_t{in.Byte()} << 16) & 0xFFFFF, in.Byte());
      break;
    default: {
      // A run of identical writes, as a block move to one port does.
      const std::uint16_t port = in.DevicePort();
      const std::uint8_t value = in.Byte();
      for (int n = in.Byte(); n > 0; --n) m.Out8(port, value);
      break;
    }
  }
}

// DOS's arena stays whole whatever it is asked: its blocks follow one another, each behind its
// header paragraph, up to the top of conventional memory, and no two free blocks sit side by
// side.
void CheckArena(pc::Machine& m) {
  const auto& arena = m.dos().arena();
  std::uint32_t next = pc::Dos::kFirstFreeSegment + 1u;
  bool last_free = false;
  for (const pc::Dos::Block& b : arena) {
    if (b.segment != next || (!b.used && last_free)) std::abort();
    next = b.segment + b.paragraphs + 1u;
    last_free = !b.used;
  }
  if (!arena.empty() && next != (m.memory().conventional_bytes() >> 4) + 1u) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc::Machine machine;
  Input in({data, size});
  while (!in.empty()) {
    try {
      Step(machine, in);
    } catch (const pc::Fault&) {
    } catch (const pc::ProgramExit&) {
    }
    CheckArena(machine);
  }
  return 0;
}
