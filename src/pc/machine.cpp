#include "pc/machine.h"

#include <algorithm>

#include "pc/fault.h"
#include "pc/gus/gf1.h"
#include "pc/program_face.h"
#include "pc/vga/vga.h"
#include "pc/vga/video_bios.h"

namespace pc {

namespace {
std::uint32_t ConventionalBytes(const MachineConfig& config) {
  if (config.conventional_kb > 640) throw Fault("conventional memory is at most 640 KB");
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
      dos_(*this),
      leaping_(config.shortcuts.leap_waits) {
  if (config.power_on_pattern) FillWithPattern(memory_);
  bus_.Claim(Pic::kCommandPort, Pic::kDataPort, pic_);
  bus_.Claim(Pit::kCounter0Port, Pit::kModePort, pit_);

  vga_ = std::make_unique<Vga>(clock_);
  vga_->ClaimPorts(bus_);
  vga_->SetLinesAtFrameEdges(config.shortcuts.lines_at_frame_edges);
  vga_->SetTrustingStoreMarks(config.shortcuts.stores_marked);
  vga_->SetDrawnLinesInRuns(config.shortcuts.drawn_lines_in_runs);
  memory_.AttachVideo(vga_.get());
  vga_->OfferChainedStores(&memory_.chained_video_stores());
  video_bios_ = std::make_unique<VideoBios>(*this);

  if (config.gus_base) {
    const std::uint16_t base = *config.gus_base;
    if (base < 0x200 || base > 0x280 || (base & 0xF) != 0) {
      throw Fault("the sound card's base port is one of 200h, 210h, ..., 280h");
    }
    gus_ = std::make_unique<Gf1>(clock_, base);
    gus_->ClaimPorts(bus_);
    gus_->SetUnheardUnmixed(config.shortcuts.unheard_sound_unmixed);
  }

  face_ = std::make_unique<ProgramFace>(*this);

  bios_.PowerOn();
  video_bios_->PowerOn();
  pit_.PowerOn();
  dos_.Boot();
}

Machine::~Machine() = default;

void Machine::OutString8(std::uint16_t port, FarPtr from, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) Out8(port, memory_.Read8(from + i));
}

std::uint8_t Machine::In8Until(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) {
  for (;;) {
    const std::uint64_t taken = interrupts_taken_;
    const std::uint8_t value = In8(port);
    if ((value & mask) == expected) return value;
    if (leaping_ && interrupts_taken_ == taken) LeapOverRepeats(port, value, mask);
  }
}

// The reads that follow, one bus cycle apart, each see the machine as the last one left it: no
// loud timer falls due among them, so no interrupt is raised, and the port says its answer
// stands. A trace shows every value, so with one attached only reads answering exactly alike are
// taken together, and only up to the next timer of any kind, so that the trace hears of the reads
// before whatever that timer does. Without one, bits the loop does not test may change unseen,
// and the quiet timers (the beam's lines, the sound's deliveries, the host's tick) fire in order
// as the clock goes by them.
void Machine::LeapOverRepeats(std::uint16_t port, std::uint8_t value, std::uint8_t mask) {
  const Nanos now = clock_.now();
  const std::uint8_t watched = tracer_ ? 0xFF : mask;
  const Nanos next_timer = tracer_ ? clock_.next_due() : clock_.NextLoudDue();
  const Nanos until = std::min(next_timer, bus_.ReadStableUntil(port, watched, now));
  if (until <= now + kIoCycleNs) return;
  const std::uint64_t reads = (until - 1 - now) / kIoCycleNs;
  clock_.advance(reads * kIoCycleNs);
  if (tracer_) tracer_->RepeatedReads(now + kIoCycleNs, 8, port, value, reads);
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
  if (irq < 0) return;
  ++interrupts_taken_;
  const std::uint8_t vector = pic_.Acknowledge(irq);
  if (tracer_) tracer_->InterruptTaken(clock_.now(), vector);
  const ProgramPlaces::Interrupt interrupted(places_);
  cpu_.TakeHardwareInterrupt(vector);
}

void Machine::RunFor(Nanos duration) {
  const Nanos end = clock_.now() + duration;
  while (clock_.now() < end) {
    clock_.advance(std::min<Nanos>(kIoCycleNs, end - clock_.now()));
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
  }
}

}  // namespace pc
