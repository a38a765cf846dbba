#include "pc/runtime.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {
constexpr std::uint32_t kPspBytes = 256;
constexpr std::uint32_t kHeapUnit = 8;
// The vectors the runtime answers itself while the program runs: divide error, Ctrl-Break and
// the critical-error handler.
constexpr std::uint8_t kRuntimeVectors[] = {0x00, 0x23, 0x24};

std::uint32_t RoundUp(std::uint32_t v, std::uint32_t unit) {
  return (v + unit - 1) / unit * unit;
}
}  // namespace

ProgramImage::Item ProgramImage::Append(std::string name, std::uint32_t size,
                                        std::span<const std::uint8_t> bytes) {
  items_.push_back({std::move(name), end_, size, bytes});
  end_ = RoundUp(end_ + std::max<std::uint32_t>(size, 1), 16);
  return items_.size() - 1;
}

ProgramImage::Item ProgramImage::AddCode(std::string name) {
  return Append(std::move(name), 16, {});
}

ProgramImage::Item ProgramImage::AddData(std::string name, std::span<const std::uint8_t> bytes) {
  return Append(std::move(name), static_cast<std::uint32_t>(bytes.size()), bytes);
}

ProgramImage::Item ProgramImage::AddZeroed(std::string name, std::uint32_t bytes) {
  return Append(std::move(name), bytes, {});
}

FarPtr ProgramImage::Address(Item item) const {
  const std::uint32_t linear = (std::uint32_t{segment_} << 4) + items_[item].offset;
  // Paragraph-aligned items are handed out as segment:0000, which gives each a full 64 KB of
  // offsets.
  return {static_cast<std::uint16_t>(linear >> 4), 0};
}

std::uint32_t ProgramImage::bytes() const {
  return end_;
}

bool Runtime::Load(Program& program, std::string& error) {
  image_ = ProgramImage{};
  entry_ = {};
  const ProgramImage::Item entry = image_.AddCode("program entry");
  program.Build(image_);

  Dos& dos = machine_.dos();
  const std::uint32_t fixed = kPspBytes + image_.bytes() + kStackBytes;
  const std::uint16_t needed = static_cast<std::uint16_t>(RoundUp(fixed, 16) >> 4);
  const std::uint16_t largest = dos.LargestFree();
  if (largest < needed) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "the program needs %u KB of conventional memory to load, DOS has %u KB free",
                  (needed * 16u + 1023) / 1024, largest * 16u / 1024);
    error = text;
    return false;
  }
  // Image, stack and as much of the heap as DOS can give, in one block.
  const std::uint32_t heap_paragraphs =
      std::min<std::uint32_t>(kHeapMaxBytes >> 4, largest - needed);
  std::uint16_t dos_error = 0;
  psp_segment_ = dos.Allocate(static_cast<std::uint16_t>(needed + heap_paragraphs), dos_error);

  image_.segment_ = static_cast<std::uint16_t>(psp_segment_ + (kPspBytes >> 4));
  Memory& mem = machine_.memory();
  const std::uint32_t base = std::uint32_t{image_.segment_} << 4;
  auto ram = mem.Ram(base, image_.bytes());
  std::fill(ram.begin(), ram.end(), 0);  // uninitialised data starts at zero
  for (const auto& item : image_.items_) {
    std::copy(item.bytes.begin(), item.bytes.end(), ram.begin() + item.offset);
  }
  entry_ = image_.Address(entry);
  heap_start_ = base + image_.bytes() + kStackBytes;
  heap_end_ = heap_start_ + heap_paragraphs * 16;
  free_list_.clear();
  if (heap_end_ > heap_start_) free_list_.push_back({heap_start_, heap_end_ - heap_start_});
  return true;
}

Execution Runtime::Execute(Program& program) {
  Execution execution;
  if (!Load(program, execution.error)) return execution;
  exit_procs_.clear();
  halting_ = false;
  Cpu& cpu = machine_.cpu();
  execution.end = Execution::End::kExited;  // Halt always ends through DOS; a return would too
  try {
    TakeOverVectors();
    cpu.Register(entry_, [this, &program](Regs&) {
      program.Main(*this);
      Halt(0);
    });
    Regs regs;
    regs.ds = image_.segment();
    regs.es = psp_segment_;
    cpu.Call(entry_, regs);
  } catch (const ProgramExit& exit) {
    execution.exit_code = exit.code;
  } catch (const ProgramStop&) {
    execution.end = Execution::End::kStopped;
  }
  cpu.Unregister(entry_);
  machine_.dos().Free(psp_segment_);
  return execution;
}

void Runtime::TakeOverVectors() {
  Cpu& cpu = machine_.cpu();
  saved_vectors_.clear();
  for (std::uint8_t v : kRuntimeVectors) {
    saved_vectors_.push_back({v, cpu.Vector(v)});
  }
  // The runtime's own handlers share one code address per vector just past the entry point.
  for (std::size_t i = 0; i < std::size(kRuntimeVectors); ++i) {
    const std::uint8_t v = kRuntimeVectors[i];
    const FarPtr at{entry_.segment, static_cast<std::uint16_t>(0x0004 + 2 * i)};
    cpu.Register(at, [this, v](Regs&) {
      if (v == 0x00) RunError(200);  // division by zero
      if (v == 0x23) Halt(255);      // Ctrl-Break
      // 24h: fail the DOS call, as the runtime's own I/O checking reports it.
    });
    cpu.SetVector(v, at);
  }
}

void Runtime::RestoreVectors() {
  Cpu& cpu = machine_.cpu();
  for (const auto& [v, target] : saved_vectors_) cpu.SetVector(v, target);
  saved_vectors_.clear();
}

FarPtr Runtime::GetMem(std::uint16_t bytes) {
  const std::uint32_t size = RoundUp(std::max<std::uint32_t>(bytes, 1), kHeapUnit);
  for (auto it = free_list_.begin(); it != free_list_.end(); ++it) {
    if (it->bytes < size) continue;
    const std::uint32_t at = it->linear;
    it->linear += size;
    it->bytes -= size;
    if (it->bytes == 0) free_list_.erase(it);
    return FarPtr::FromLinear(at);
  }
  RunError(kHeapOverflow);
}

void Runtime::FreeMem(FarPtr block, std::uint16_t bytes) {
  const std::uint32_t size = RoundUp(std::max<std::uint32_t>(bytes, 1), kHeapUnit);
  const std::uint32_t at = block.linear();
  auto it = std::lower_bound(free_list_.begin(), free_list_.end(), at,
                             [](const HeapBlock& b, std::uint32_t a) { return b.linear < a; });
  it = free_list_.insert(it, {at, size});
  // Join with the neighbours on either side.
  if (it + 1 != free_list_.end() && it->linear + it->bytes == (it + 1)->linear) {
    it->bytes += (it + 1)->bytes;
    free_list_.erase(it + 1);
  }
  if (it != free_list_.begin() && (it - 1)->linear + (it - 1)->bytes == it->linear) {
    (it - 1)->bytes += it->bytes;
    free_list_.erase(it);
  }
}

std::uint32_t Runtime::heap_free_bytes() const {
  std::uint32_t total = 0;
  for (const HeapBlock& b : free_list_) total += b.bytes;
  return total;
}

void Runtime::WriteText(std::string_view text) {
  // Through a transfer buffer in the program's stack area, as the runtime's text driver does.
  const std::uint32_t buffer = heap_start_ - kStackBytes;
  Memory& mem = machine_.memory();
  while (!text.empty()) {
    const std::size_t n = std::min<std::size_t>(text.size(), 128);
    for (std::size_t i = 0; i < n; ++i)
      mem.Write8(buffer + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    Regs regs;
    regs.ax = 0x4000;
    regs.bx = 1;
    regs.cx = static_cast<std::uint16_t>(n);
    regs.ds = static_cast<std::uint16_t>(buffer >> 4);
    regs.dx = static_cast<std::uint16_t>(buffer & 15);
    machine_.Int86(0x21, regs);
    text.remove_prefix(n);
  }
}

void Runtime::WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

void Runtime::Halt(int code) {
  if (!halting_) {
    halting_ = true;
    while (!exit_procs_.empty()) {
      auto proc = std::move(exit_procs_.back());
      exit_procs_.pop_back();
      proc();
    }
    RestoreVectors();
  }
  Regs regs;
  regs.ax = static_cast<std::uint16_t>(0x4C00 | (code & 0xFF));
  machine_.Int86(0x21, regs);
  throw ProgramExit{code};  // DOS does not return from 4Ch
}

void Runtime::RunError(int code) {
  // The place of the error is given as the program's entry, relative to the image's start, as a
  // linker map would show it.
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", code,
                static_cast<unsigned>(entry_.segment - image_.segment()), entry_.offset);
  WriteLine(text);
  Halt(code);
}

}  // namespace pc
