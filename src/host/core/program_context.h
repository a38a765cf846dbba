// Somewhere a program's code can run, be left at one of the host's ticks and be gone on with
// later: a thread of its own for a native front end, a fiber (or Asyncify) in a page. The program
// is native code on a stack of its own, busy-waiting on ports as a DOS program does; this is what
// lets a front end run it a slice at a time from its own loop, without a loop of the run's.
#pragma once

#include <functional>
#include <memory>

namespace host {

class ProgramContext {
 public:
  virtual ~ProgramContext() = default;
  // From the front end: runs the body until it yields or returns (the first call starts it).
  virtual void Resume() = 0;
  // From inside the body: back to the front end, until the next Resume.
  virtual void Yield() = 0;
  // The body has returned.
  virtual bool finished() const = 0;
};

// Makes a context that runs `body` on the first Resume. The body never throws.
using ProgramContextFactory =
    std::function<std::unique_ptr<ProgramContext>(std::function<void()> body)>;

}  // namespace host
