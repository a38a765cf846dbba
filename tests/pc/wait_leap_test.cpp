// A wait loop on a status port that leaps over the reads which can only answer alike must leave
// the machine exactly where reading them one by one does: the same clock, the same interrupts at
// the same accesses, the same trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"
#include "vga/vga_layer.h"

namespace {

using pc::Machine;
using pc::Nanos;

constexpr pc::FarPtr kTickHandler{0x2000, 0x0000};

struct PortAccess {
  Nanos time;
  pc::IoDirection dir;
  int width;
  std::uint16_t port;
  std::uint16_t value;
  bool operator==(const PortAccess&) const = default;
};

// Every access, runs of reads spelled out one by one by the sink's default.
struct AccessList : pc::IoTraceSink {
  std::vector<PortAccess> accesses;
  int runs = 0;
  void Access(Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    accesses.push_back({time, dir, width, port, value});
  }
  void RepeatedReads(Nanos first_time, int width, std::uint16_t port, std::uint16_t value,
                     std::uint64_t count) override {
    ++runs;
    pc::IoTraceSink::RepeatedReads(first_time, width, port, value, count);
  }
};

// Where two traces part, for the failure message.
std::string FirstDifference(const std::vector<PortAccess>& a, const std::vector<PortAccess>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  return "access " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

// The timer interrupt writes a port of its own, so the trace shows where each one came in, and
// notes the time it ran at.
struct Outcome {
  Nanos end = 0;
  std::vector<Nanos> ticks;
  std::vector<std::uint8_t> values;  // what the waits returned
  std::vector<PortAccess> trace;
  int runs = 0;  // runs of reads taken in one step
};

enum class Wait { kRetraceStart, kRetraceEnd, kBlank };

Outcome RunWaits(bool leaping, bool traced, Nanos start, std::uint16_t divisor,
                 const std::vector<Wait>& waits) {
  Machine m(pc::MachineConfig{.gus_base = std::nullopt, .shortcuts = {.leap_waits = leaping}});
  Outcome out;
  m.cpu().Register(kTickHandler, [&](pc::Regs&) {
    out.ticks.push_back(m.clock().now());
    m.Out8(0x80, static_cast<std::uint8_t>(out.ticks.size()));
    m.Out8(0x20, 0x20);
  });
  m.cpu().SetVector(8, kTickHandler);
  m.Out8(0x43, 0x36);
  m.Out8(0x40, static_cast<std::uint8_t>(divisor));
  m.Out8(0x40, static_cast<std::uint8_t>(divisor >> 8));
  m.RunFor(start);
  AccessList list;
  if (traced) m.SetIoTrace(&list);
  vga::VgaLayer layer(m.face());
  for (const Wait w : waits) {
    switch (w) {
      case Wait::kRetraceStart:
        layer.WaitRetraceStart();
        break;
      case Wait::kRetraceEnd:
        layer.WaitRetraceEnd();
        break;
      case Wait::kBlank:
        layer.WaitBlank();
        break;
    }
    out.values.push_back(m.In8Until(pc::kInputStatus1Port, 0, 0));  // one plain read
  }
  out.end = m.clock().now();
  out.trace = std::move(list.accesses);
  out.runs = list.runs;
  return out;
}

TEST(WaitLeap, WaitsEndWhereReadingEveryCycleEndsThemWithTheSameInterruptsAndTrace) {
  struct Case {
    const char* what;
    Nanos start;
    std::uint16_t divisor;  // of the timer interrupt
    bool leaps;             // whether any run of reads is left between the interrupts
  };
  const std::vector<Wait> waits = {Wait::kRetraceStart, Wait::kBlank,      Wait::kBlank,
                                   Wait::kRetraceEnd,   Wait::kRetraceEnd, Wait::kBlank,
                                   Wait::kRetraceStart, Wait::kRetraceEnd};
  for (const Case c : {
           Case{"from power-on, the BIOS's timer", 0, 0, true},
           Case{"mid-line, a tick every 40 lines", 1'234'567, 1512, true},
           Case{"in the retrace, a tick in most lines", 5'930'000, 30, true},
           Case{"a tick every few bus cycles", 3'000'000, 4, false},
       }) {
    for (const bool traced : {true, false}) {
      const Outcome step = RunWaits(false, traced, c.start, c.divisor, waits);
      const Outcome leap = RunWaits(true, traced, c.start, c.divisor, waits);
      const auto label = std::string(c.what) + (traced ? ", traced" : ", untraced");
      EXPECT_EQ(leap.end, step.end) << label;
      EXPECT_EQ(leap.ticks, step.ticks) << label;
      EXPECT_EQ(leap.values, step.values) << label;
      EXPECT_EQ(FirstDifference(leap.trace, step.trace), "") << label;
      EXPECT_GT(step.ticks.size(), 0u) << label;
      if (traced) {
        EXPECT_EQ(leap.runs > 0, c.leaps) << label;
      }
    }
  }
}

// Outside a wait nothing leaps: a poll whose first read matches makes exactly one access.
TEST(WaitLeap, AMatchingFirstReadIsOneAccess) {
  Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  AccessList list;
  m.SetIoTrace(&list);
  const Nanos before = m.clock().now();
  m.In8Until(0x300, 0xFF, 0xFF);  // the open bus answers FFh at once
  EXPECT_EQ(m.clock().now(), before + pc::kIoCycleNs);
  ASSERT_EQ(list.accesses.size(), 1u);
  EXPECT_EQ(list.accesses[0].port, 0x300);
}

}  // namespace
