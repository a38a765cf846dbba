#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

using pc::FarPtr;
using pc::Machine;
using pc::Regs;

constexpr FarPtr kTestHandler{0x2000, 0x0000};

// Programs counter 0 the way a program does: mode byte, then low and high byte.
void SetDivisor(Machine& m, std::uint16_t divisor) {
  m.Out8(0x43, 0x36);
  m.Out8(0x40, static_cast<std::uint8_t>(divisor));
  m.Out8(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

// Counts IRQ0s on vector 8, acknowledging each one unless told not to.
struct TickCounter {
  Machine& m;
  int count = 0;
  TickCounter(Machine& machine, bool acknowledge) : m(machine) {
    m.cpu().Register(kTestHandler, [this, acknowledge](Regs&) {
      ++count;
      if (acknowledge) m.Out8(0x20, 0x20);
    });
    m.cpu().SetVector(8, kTestHandler);
  }
};

TEST(Pit, InterruptRateFollowsTheDivisor) {
  struct Case {
    std::uint16_t divisor;
    int expected_per_second;
  };
  for (const Case c : {Case{22512, 53}, Case{0, 18}}) {
    Machine m;
    TickCounter ticks(m, true);
    SetDivisor(m, c.divisor);
    ticks.count = 0;
    m.RunFor(10 * pc::kNanosPerSecond);
    EXPECT_EQ(ticks.count / 10, c.expected_per_second) << "divisor " << c.divisor;
    // 1193182 / 22512 = 53.0012; 1193182 / 65536 = 18.2065
    const double rate = ticks.count / 10.0;
    EXPECT_NEAR(rate, 1193182.0 / (c.divisor == 0 ? 65536 : c.divisor), 0.11);
  }
}

// An observer of the bus hears of every hardware interrupt as it is taken, and listening costs
// the machine nothing: the handlers run at the same times with and without it.
TEST(Trace, EveryInterruptTakenIsToldWithItsVectorAtNoCost) {
  struct Interrupts : pc::IoTraceSink {
    std::vector<std::pair<pc::Nanos, std::uint8_t>> taken;
    void Access(pc::Nanos, pc::IoDirection, int, std::uint16_t, std::uint16_t) override {}
    void InterruptTaken(pc::Nanos time, std::uint8_t vector) override {
      taken.push_back({time, vector});
    }
  };
  const auto run = [](Interrupts* observer) {
    Machine m;
    std::vector<pc::Nanos> handled;
    m.cpu().Register(kTestHandler, [&](Regs&) {
      handled.push_back(m.clock().now());
      m.Out8(0x20, 0x20);
    });
    m.cpu().SetVector(8, kTestHandler);
    m.SetIoTrace(observer);
    SetDivisor(m, 22512);
    m.RunFor(pc::kNanosPerSecond / 2);
    return handled;
  };
  Interrupts observer;
  const std::vector<pc::Nanos> handled = run(&observer);
  EXPECT_EQ(handled, run(nullptr));
  ASSERT_EQ(observer.taken.size(), handled.size());
  EXPECT_GE(handled.size(), 26u);
  for (std::size_t i = 0; i < handled.size(); ++i) {
    EXPECT_EQ(observer.taken[i].first, handled[i]);
    EXPECT_EQ(observer.taken[i].second, 0x08);
  }
}

TEST(Bios, TickCountAdvancesOnlyUnderItsOwnHandler) {
  Machine m;
  m.RunFor(pc::kNanosPerSecond);
  const std::uint32_t after_one_second = m.bios().tick_count();
  EXPECT_EQ(after_one_second, 18u);

  TickCounter owner(m, true);  // takes vector 8 and never passes a tick on
  m.RunFor(pc::kNanosPerSecond);
  EXPECT_EQ(m.bios().tick_count(), after_one_second);
  EXPECT_GE(owner.count, 18);
}

TEST(Pic, InServiceLineBlocksUntilEndOfInterrupt) {
  Machine m;
  TickCounter ticks(m, false);
  m.RunFor(pc::kNanosPerSecond);
  EXPECT_EQ(ticks.count, 1) << "no second IRQ0 without an end of interrupt";
  m.Out8(0x20, 0x20);  // the pending request goes in right after the EOI
  EXPECT_EQ(ticks.count, 2);
}

// Divisor 1 ticks every 0.84 us, faster than one port access: the program still gets one access
// in between every two interrupts. (Should it ever not, the handler brakes the timer after a
// thousand ticks, so that the test ends, and fails.)
TEST(Pic, ATimerFasterThanItsHandlerStillLetsTheProgramRun) {
  Machine m;
  int ticks = 0;
  m.cpu().Register(kTestHandler, [&](Regs&) {
    if (++ticks == 1000) SetDivisor(m, 0);
    m.Out8(0x20, 0x20);
  });
  m.cpu().SetVector(8, kTestHandler);
  SetDivisor(m, 1);
  ticks = 0;
  for (int access = 0; access < 100; ++access) m.In8(0x300);
  EXPECT_LE(ticks, 100);
  EXPECT_GE(ticks, 90);
}

TEST(Cpu, CliHoldsAnInterruptBackAndStiLetsItIn) {
  Machine m;
  TickCounter ticks(m, true);
  m.Cli();
  m.RunFor(200 * 1'000'000);  // several periods of 54.9 ms
  EXPECT_EQ(ticks.count, 0);
  m.Sti();
  m.In8(0x300);  // the next instruction boundary with time passing
  EXPECT_EQ(ticks.count, 1) << "one pending request, however many edges arrived";
}

TEST(Dos, VectorsSetAndGetReachTheHandlerWithTheCallersRegisters) {
  Machine m;
  Regs seen;
  m.cpu().Register(kTestHandler, [&](Regs& r) {
    seen = r;
    r.cx = 0xBEEF;
  });
  Regs set;
  set.ax = 0x2568;
  set.ds = kTestHandler.segment;
  set.dx = kTestHandler.offset;
  m.Int86(0x21, set);

  Regs get;
  get.ax = 0x3568;
  m.Int86(0x21, get);
  EXPECT_EQ(get.es, kTestHandler.segment);
  EXPECT_EQ(get.bx, kTestHandler.offset);

  Regs call;
  call.ax = 0x1234;
  call.bx = 0x0A0B;
  call.dx = 0x5678;
  call.es = 0x9ABC;
  call.si = 7;
  m.Int86(0x68, call);
  EXPECT_EQ(seen.ax, 0x1234);
  EXPECT_EQ(seen.bx, 0x0A0B);
  EXPECT_EQ(seen.dx, 0x5678);
  EXPECT_EQ(seen.es, 0x9ABC);
  EXPECT_EQ(seen.si, 7);
  EXPECT_EQ(call.cx, 0xBEEF);
  EXPECT_FALSE(m.cpu().interrupts_enabled() && (seen.flags & pc::kInterruptFlag) == 0);
}

Regs DosCall(Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t es = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.es = es;
  m.Int86(0x21, r);
  return r;
}

TEST(Dos, AllocateUntilMemoryRunsOutThenFreeMakesItUsable) {
  Machine m;
  std::vector<std::uint16_t> blocks;
  for (;;) {
    const Regs r = DosCall(m, 0x4800, 0x1000);  // 64 KB at a time
    if (r.carry()) {
      EXPECT_EQ(r.ax, 8);
      EXPECT_EQ(r.bx, m.dos().LargestFree());
      EXPECT_LT(r.bx, 0x1000);
      // The largest block is exactly what can still be had.
      const Regs rest = DosCall(m, 0x4800, r.bx);
      EXPECT_FALSE(rest.carry());
      EXPECT_TRUE(DosCall(m, 0x4800, 1).carry());
      blocks.push_back(rest.ax);
      break;
    }
    blocks.push_back(r.ax);
  }
  ASSERT_GE(blocks.size(), 9u);
  EXPECT_FALSE(DosCall(m, 0x4900, 0, blocks[3]).carry());
  const Regs again = DosCall(m, 0x4800, 0x1000);
  EXPECT_FALSE(again.carry());
  EXPECT_EQ(again.ax, blocks[3]);
  EXPECT_TRUE(DosCall(m, 0x4900, 0, 0x1234).carry()) << "freeing what was never allocated";
}

TEST(Bus, PollingAnUnclaimedPortCostsOneCyclePerRead) {
  Machine m;
  const pc::Nanos start = m.clock().now();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(m.In8(0x300), 0xFF);
  EXPECT_EQ(m.clock().now() - start, 1000 * pc::kIoCycleNs);
  EXPECT_EQ(m.In16(0x2F0), 0xFFFF);
}

// A program that asks its heap for more than there is.
class GreedyProgram : public pc::Program {
 public:
  void Build(pc::ProgramImage& image) override { image.AddZeroed("data", 300 * 1024); }
  void Main(pc::Runtime& rt) override {
    rt.GetMem(65535);
    rt.WriteLine("not reached");
  }
};

TEST(Runtime, HeapOverflowEndsWithRuntimeError203) {
  Machine m(pc::MachineConfig{.conventional_kb = 380, .gus_base = std::nullopt});
  std::string out;
  m.dos().SetStandardOutput(
      [&](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); });
  const pc::FarPtr divide_error = m.cpu().Vector(0);
  pc::Runtime rt(m);
  GreedyProgram program;
  EXPECT_EQ(rt.Execute(program).exit_code, 203);
  EXPECT_TRUE(out.starts_with("Runtime error 203 at ")) << out;
  EXPECT_TRUE(out.ends_with(".\r\n")) << out;
  EXPECT_EQ(out.size(), std::string("Runtime error 203 at 0000:0000.\r\n").size());
  EXPECT_EQ(m.cpu().Vector(0), divide_error) << "the runtime puts its vectors back";
}

class TidyProgram : public pc::Program {
 public:
  pc::ProgramImage::Item data = 0;
  pc::FarPtr block;
  void Build(pc::ProgramImage& image) override {
    static const std::uint8_t bytes[] = {1, 2, 3};
    image.AddData("bytes", bytes);
    data = image.AddZeroed("zeroed", 100);
  }
  void Main(pc::Runtime& rt) override {
    block = rt.GetMem(65535);
    rt.AddExitProc([&rt] { rt.WriteLine("exit proc"); });
    rt.WriteLine("hello");
  }
};

TEST(Runtime, LoadsTheImageAndEndsWithExitProcsAndCode0) {
  Machine m;
  std::string out;
  m.dos().SetStandardOutput(
      [&](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); });
  pc::Runtime rt(m);
  TidyProgram program;
  EXPECT_EQ(rt.Execute(program).exit_code, 0);
  EXPECT_EQ(out, "hello\r\nexit proc\r\n");
  EXPECT_EQ(program.block.offset, 0) << "heap blocks start on a paragraph";
  EXPECT_EQ(rt.image().Address(program.data).offset, 0);
  EXPECT_EQ(m.memory().Read8(rt.image().Address(program.data)), 0);
}

// A program that polls the status port for ever, as the intro's wait loops do: only a stop gets it
// out.
class EndlessProgram : public pc::Program {
 public:
  void Build(pc::ProgramImage& image) override { image.AddZeroed("data", 16); }
  void Main(pc::Runtime& rt) override {
    rt.AddExitProc([this] { exit_procs_ran = true; });
    for (;;) rt.face().In8(0x3DA);
  }
  bool exit_procs_ran = false;
};

// The ways out of a program end in the runtime's Execute, and it says which it was: a stop asked
// at a clock event, a program too big to load (a value, not a throw), and a load alone, which
// stops before the entry.
TEST(Runtime, SaysHowTheProgramEndedAStopALoadThatFailsOrALoadAlone) {
  constexpr pc::Nanos kStopAt = pc::kNanosPerSecond / 200;
  Machine m;
  pc::Timer stop([](pc::Nanos) { throw pc::ProgramStop{}; });
  m.clock().Add(stop);
  m.clock().Schedule(stop, kStopAt);
  pc::Runtime rt(m);
  EndlessProgram endless;
  const pc::Execution stopped = rt.Execute(endless);
  EXPECT_EQ(stopped.end, pc::Execution::End::kStopped);
  EXPECT_FALSE(endless.exit_procs_ran) << "a stop leaves at once, without the program's end";
  EXPECT_GE(m.clock().now(), kStopAt);
  m.clock().Remove(stop);

  Machine small(pc::MachineConfig{.conventional_kb = 64, .gus_base = std::nullopt});
  pc::Runtime small_rt(small);
  GreedyProgram greedy;
  const pc::Execution not_loaded = small_rt.Execute(greedy);
  EXPECT_EQ(not_loaded.end, pc::Execution::End::kNotLoaded);
  EXPECT_NE(not_loaded.error.find("conventional memory to load"), std::string::npos)
      << not_loaded.error;
  std::string error;
  EXPECT_FALSE(small_rt.Load(greedy, error));
  EXPECT_EQ(error, not_loaded.error);

  Machine plenty;
  pc::Runtime plenty_rt(plenty);
  EXPECT_TRUE(plenty_rt.Load(endless, error)) << error;
  EXPECT_EQ(plenty.clock().now(), 0) << "loaded, and not a cycle run";
}

}  // namespace

TEST(Machine, AMarkReachesItsWatcherWithTheTimeAndTakesNone) {
  struct Watcher : pc::ProgramMarkSink {
    void Mark(std::string_view label, pc::Nanos time) override {
      seen += std::string(label) + "@" + std::to_string(time) + " ";
    }
    std::string seen;
  } watcher;
  pc::Machine m;
  m.RunFor(5 * pc::kIoCycleNs);
  m.Mark("before");
  m.SetMarkSink(&watcher);
  m.Mark("lens");
  m.Mark("end");
  EXPECT_EQ(m.clock().now(), 5 * pc::kIoCycleNs);
  EXPECT_EQ(watcher.seen, "lens@5000 end@5000 ");
}
