// Where the program is while it talks to the machine: the line of its source that makes the call
// and the chain of its routines that led there, what a debugger of the time read off CS:IP and
// the return addresses on the stack. The program's face sets the line at every call it makes;
// each routine of the program names itself once, at its top (pc::Routine); whoever watches the
// machine (the beam view, the I/O trace) reads it as an access goes by. Keeping it up to date is
// a few stores a call whether anyone watches or not, so that a watcher who comes in the middle of
// a run finds the whole chain at once.
#pragma once

#include <cstdint>
#include <utility>

namespace pc {

// A line of the program's source, where a call is written.
struct CodeSite {
  // From the top of the source tree ("src/vga/unchained.cpp": the build maps the tree's path
  // away); null where no line of the program is making a call.
  const char* file = nullptr;
  std::uint32_t line = 0;

  // As a default argument, the line of the call that leaves it out.
  static constexpr CodeSite Here(const char* file = __builtin_FILE(),
                                 std::uint32_t line = __builtin_LINE()) {
    return {file, line};
  }
  bool known() const { return file != nullptr; }
};

// A routine of the program while it runs; each links to the one that called it.
struct RoutineFrame {
  const char* name = nullptr;
  CodeSite defined_at;
  const RoutineFrame* caller = nullptr;
};

class ProgramPlaces {
 public:
  // The line of the call being made, and the innermost routine it is made from; neither while the
  // machine's own code answers a hardware interrupt, until the program's handler makes a call.
  CodeSite site() const { return site_; }
  const RoutineFrame* routine() const { return innermost_; }

  // The line of the call the program's face is making.
  void At(CodeSite at) { site_ = at; }

  // The program's face around a call that may run the program's own code: the line it is
  // written at, the one before it back after.
  class Call {
   public:
    Call(ProgramPlaces& places, CodeSite at) : places_(places), outer_(places.site_) {
      places.site_ = at;
    }
    ~Call() { places_.site_ = outer_; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    ProgramPlaces& places_;
    CodeSite outer_;
  };

  // The machine around a hardware interrupt's handler: what it does belongs to none of the
  // routines it interrupted, whose place comes back with the IRET.
  class Interrupt {
   public:
    explicit Interrupt(ProgramPlaces& places)
        : places_(places),
          site_(std::exchange(places.site_, {})),
          innermost_(std::exchange(places.innermost_, nullptr)) {}
    ~Interrupt() {
      places_.site_ = site_;
      places_.innermost_ = innermost_;
    }
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

   private:
    ProgramPlaces& places_;
    CodeSite site_;
    const RoutineFrame* innermost_;
  };

  // A routine's frame from its entry to its return.
  void Enter(RoutineFrame& frame) {
    frame.caller = innermost_;
    innermost_ = &frame;
  }
  void Leave(const RoutineFrame& frame) { innermost_ = frame.caller; }
  // The routines below `frame` were left without returning: it is the innermost again.
  void Resume(const RoutineFrame& frame) { innermost_ = &frame; }

 private:
  CodeSite site_;
  const RoutineFrame* innermost_ = nullptr;
};

}  // namespace pc
