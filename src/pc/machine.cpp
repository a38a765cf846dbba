#include "pc/machine.h"

#include <stdexcept>

#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"
#include "pc/vga/video_bios.h"

namespace pc {

namespace {
std::uint32_t ConventionalBytes(const MachineConfig& config) {
  if (config.conventional_kb > 640)
    throw std::invalid_argument("conventional memory is at most 640 KB");
  return config.conventional_kb * 1024;
}

void FillWithPattern(Memory& memory) {
  for (std::uint32_t a = 0; a < memory.conventional_bytes(); ++a) {
    memory.Write8(a, static_cast<std::uint8_t>((a * 2654435761u) >> 24));
  }
}
}  // namespace

Machine::Machine(const MachineConfig& config)
    : config_(config),
      memory_(ConventionalBytes(config)),
      cpu_(memory_),
      pit_(clock_, pic_),
      bios_(*this),
      dos_(*this) {
  if (config.power_on_pattern) FillWithPattern(memory_);
  bus_.Claim(Pic::kCommandPort, Pic::kDataPort, pic_);
  bus_.Claim(Pit::kCounter0Port, Pit::kModePort, pit_);

  vga_ = std::make_unique<Vga>(clock_);
  vga_->ClaimPorts(bus_);
  memory_.AttachVideo(vga_.get());
  vga_->OfferChainedStores(&memory_.chained_video_stores());
  video_bios_ = std::make_unique<VideoBios>(*this);

  if (config.gus_base) {
    const std::uint16_t base = *config.gus_base;
    if (base < 0x200 || base > 0x280 || (base & 0xF) != 0) {
      throw std::invalid_argument("the sound card's base port is one of 200h, 210h, ..., 280h");
    }
    gus_ = std::make_unique<Gf1>(clock_, base);
    gus_->ClaimPorts(bus_);
  }

  bios_.PowerOn();
  video_bios_->PowerOn();
  pit_.PowerOn();
  dos_.Boot();
}

Machine::~Machine() = default;

void Machine::OutString8(std::uint16_t port, FarPtr from, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) Out8(port, memory_.Read8(from + i));
}

void Machine::Int86(std::uint8_t vector, Regs& regs) {
  cpu_.Int(vector, regs);
  if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
}

void Machine::ServiceInterrupts() {
  // One at a time, and at most one per access: the processor runs an instruction of the
  // interrupted program after each IRET before it looks again, so a timer set faster than its
  // handler runs slows the program down but never stops it. A handler runs with interrupts off,
  // so nothing nests unless it says sti.
  if (!cpu_.interrupts_enabled()) return;
  const int irq = pic_.Deliverable();
  if (irq >= 0) cpu_.TakeHardwareInterrupt(pic_.Acknowledge(irq));
}

void Machine::RunFor(Nanos duration) {
  const Nanos end = clock_.now() + duration;
  while (clock_.now() < end) {
    clock_.advance(std::min<Nanos>(kIoCycleNs, end - clock_.now()));
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
  }
}

}  // namespace pc
