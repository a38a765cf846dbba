// DOS, as far as a program of this kind asks for it: interrupt vectors (25h, 35h), the memory
// arena (48h, 49h, 4Ah), writing to a handle (40h; handles 1 and 2 also show on the screen) and
// terminating (4Ch).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/cpu.h"
#include "pc/program_exit.h"

namespace pc {

class Machine;

class Dos {
 public:
  static constexpr FarPtr kInt21Entry{0x0070, 0x0100};
  // DOS itself, its buffers and the first drivers sit below this paragraph.
  static constexpr std::uint16_t kFirstFreeSegment = 0x0700;

  static constexpr std::uint16_t kErrorInvalidFunction = 1;
  static constexpr std::uint16_t kErrorArenaTrashed = 7;
  static constexpr std::uint16_t kErrorNotEnoughMemory = 8;
  static constexpr std::uint16_t kErrorInvalidBlock = 9;
  static constexpr std::uint16_t kErrorInvalidHandle = 6;

  using OutputSink = std::function<void(std::span<const std::uint8_t>)>;

  explicit Dos(Machine& machine) : machine_(machine) {}

  void Boot();

  // Where handles 1 and 2 go; the host's standard output and standard error.
  void SetStandardOutput(OutputSink sink) { stdout_ = std::move(sink); }
  void SetStandardError(OutputSink sink) { stderr_ = std::move(sink); }

  // The arena, for the loader and for tests. Sizes in paragraphs.
  struct Block {
    std::uint16_t segment;  // first paragraph of the block (its header lies one below)
    std::uint16_t paragraphs;
    bool used;
  };
  const std::vector<Block>& arena() const { return arena_; }
  std::uint16_t LargestFree() const;
  // Returns the segment, or 0 with `error` set.
  std::uint16_t Allocate(std::uint16_t paragraphs, std::uint16_t& error);
  bool Free(std::uint16_t segment);
  bool Resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);

 private:
  void Int21(Regs& regs);
  void ShowOnConsole(std::span<const std::uint8_t> bytes);
  void Merge();

  Machine& machine_;
  OutputSink stdout_;
  OutputSink stderr_;
  std::vector<Block> arena_;  // in address order, covering all free conventional memory
};

}  // namespace pc
