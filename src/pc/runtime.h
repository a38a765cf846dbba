// The program's runtime and loader: what a compiled DOS program brings along besides its own code.
// The loader lays the program image into conventional memory (code addresses, initialised data,
// zeroed data, stack, heap); the runtime offers the heap, block moves, text output and the way out
// (exit procedures, the vectors it took over put back, DOS function 4Ch).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/program_exit.h"
#include "pc/program_face.h"

namespace pc {

class Runtime;

// The contents of a program image, declared before it is loaded. Every item starts on a
// 16-byte boundary and is reachable as a far pointer once loaded.
class ProgramImage {
 public:
  using Item = std::size_t;

  // A code address for native code (a handler, an entry point).
  Item AddCode(std::string name);
  // Initialised data, copied into the image byte for byte.
  Item AddData(std::string name, std::span<const std::uint8_t> bytes);
  // Data that the runtime clears to zero before the program starts.
  Item AddZeroed(std::string name, std::uint32_t bytes);

  FarPtr Address(Item item) const;  // valid once loaded
  std::uint32_t Size(Item item) const { return items_[item].size; }
  const std::string& Name(Item item) const { return items_[item].name; }
  std::size_t item_count() const { return items_.size(); }
  std::uint32_t bytes() const;  // the whole image, rounded to paragraphs
  std::uint16_t segment() const { return segment_; }

 private:
  friend class Runtime;
  struct Entry {
    std::string name;
    std::uint32_t offset;  // from the image's start, a multiple of 16
    std::uint32_t size;
    std::span<const std::uint8_t> bytes;  // empty for code and zeroed data
  };
  Item Append(std::string name, std::uint32_t size, std::span<const std::uint8_t> bytes);

  std::vector<Entry> items_;
  std::uint32_t end_ = 0;
  std::uint16_t segment_ = 0;
};

// How a program's execution ended.
struct Execution {
  enum class End {
    kNotLoaded,  // DOS could not hold its image; `error` says why in one line
    kExited,     // its code returned, or it exited through DOS, with `exit_code`
    kStopped,    // whoever runs the machine stopped it (ProgramStop)
  };
  End end = End::kNotLoaded;
  int exit_code = 0;
  std::string error;
};

// A DOS program as the runtime runs it.
class Program {
 public:
  virtual ~Program() = default;
  // Declares the image; called once before loading.
  virtual void Build(ProgramImage& image) = 0;
  // The program proper: the units' initialisation and the main block. Returning ends the
  // program with exit code 0.
  virtual void Main(Runtime& runtime) = 0;
};

class Runtime {
 public:
  static constexpr std::uint32_t kStackBytes = 16 * 1024;
  // The heap the program asks DOS for at start-up; what DOS cannot give, it goes without.
  static constexpr std::uint32_t kHeapMaxBytes = 96 * 1024;
  static constexpr int kHeapOverflow = 203;

  explicit Runtime(Machine& machine) : machine_(machine) {}

  // Lays the program's image into conventional memory, and stops there, before its entry: false
  // with one line in `error` when DOS cannot hold it.
  bool Load(Program& program, std::string& error);
  // Loads the program and runs it until it exits or is stopped. The program's ways out
  // (ProgramExit, ProgramStop) end here and nowhere else.
  Execution Execute(Program& program);

  // All the program reaches of its machine.
  ProgramFace& face() { return machine_.face(); }
  const ProgramImage& image() const { return image_; }

  // Heap: whole 8-byte units, first fit. A request the heap cannot meet ends the program with
  // run-time error 203.
  FarPtr GetMem(std::uint16_t bytes);
  void FreeMem(FarPtr block, std::uint16_t bytes);
  std::uint32_t heap_free_bytes() const;

  // Block moves and fills, through the machine's memory (so also into and out of video memory).
  void Move(FarPtr from, FarPtr to, std::uint32_t bytes) {
    machine_.memory().Copy(to, from, bytes);
  }
  void FillChar(FarPtr to, std::uint32_t bytes, std::uint8_t value) {
    machine_.memory().Fill(to, value, bytes);
  }

  // Text output to standard output through DOS, each line ended with CR LF.
  void WriteLine(std::string_view text);

  // Exit procedures run last-in first-out when the program ends, however it ends.
  void AddExitProc(std::function<void()> proc) { exit_procs_.push_back(std::move(proc)); }

  [[noreturn]] void Halt(int code);
  [[noreturn]] void RunError(int code);

 private:
  struct HeapBlock {
    std::uint32_t linear;
    std::uint32_t bytes;
  };
  void TakeOverVectors();
  void RestoreVectors();
  void WriteText(std::string_view text);

  Machine& machine_;
  ProgramImage image_;
  std::uint16_t psp_segment_ = 0;
  FarPtr entry_;
  std::uint32_t heap_start_ = 0;
  std::uint32_t heap_end_ = 0;
  std::vector<HeapBlock> free_list_;  // in address order
  std::vector<std::function<void()>> exit_procs_;
  std::vector<std::pair<std::uint8_t, FarPtr>> saved_vectors_;
  bool halting_ = false;
};

}  // namespace pc
