#include "host/machine_probes.h"

#include "host/core/run.h"

namespace host {

namespace {

// Notes the first frame passed on, the start point's, and lets the run go no further.
class StartWatch : public pc::FrameSink {
 public:
  explicit StartWatch(Run& run) : run_(run) {}
  void FrameBegins(std::uint64_t number, pc::Nanos) override {
    if (frame_) return;
    frame_ = number;
    run_.Drop();
  }
  bool WantsPixels(std::uint64_t) const override { return false; }
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}
  std::optional<std::uint64_t> frame() const { return frame_; }

 private:
  Run& run_;
  std::optional<std::uint64_t> frame_;
};

// The least memory from `fails` up to 640 KB for which `works` holds, found by halving: what the
// program can do grows with the memory it has.
template <typename Works>
std::uint32_t LeastMemory(std::uint32_t fails, Works works) {
  std::uint32_t enough = 640;
  if (!works(enough)) return 0;
  while (enough - fails > 1) {
    const std::uint32_t middle = fails + (enough - fails) / 2;
    (works(middle) ? enough : fails) = middle;
  }
  return enough;
}

}  // namespace

pc::MachineConfig MachineConfigFor(const Options& o) {
  pc::MachineConfig config;
  config.conventional_kb = o.memory_kb;
  config.gus_base = o.sound_card_port;
  return config;
}

bool ProgramLoads(const Options& o, const ProgramFactory& make_program, std::string& error) {
  pc::Machine machine(MachineConfigFor(o));
  pc::Runtime runtime(machine);
  return runtime.Load(*make_program(), error);
}

std::uint32_t LeastMemoryThatLoads(Options o, const ProgramFactory& make_program) {
  std::string ignored;
  return LeastMemory(o.memory_kb, [&](std::uint32_t kb) {
    o.memory_kb = kb;
    return ProgramLoads(o, make_program, ignored);
  });
}

std::optional<std::uint64_t> FrameOfStart(const Options& o, const StartPoint& start,
                                          const ProgramFactory& make_program,
                                          const StopSwitch& stop) {
  std::string ignored;
  if (!ProgramLoads(o, make_program, ignored)) return std::nullopt;
  RunSettings settings;
  settings.machine = MachineConfigFor(o);
  settings.script = {o.key_at_frames, std::nullopt, start};
  RunListener quiet;
  Run run(settings, stop, quiet);
  StartWatch watch(run);
  run.frames().Add(&watch);
  run.Execute(*make_program());
  run.frames().Remove(&watch);
  return watch.frame();
}

std::uint32_t LeastMemoryThatReaches(Options o, const StartPoint& start,
                                     const ProgramFactory& make_program, const StopSwitch& stop) {
  return LeastMemory(o.memory_kb, [&](std::uint32_t kb) {
    o.memory_kb = kb;
    return FrameOfStart(o, start, make_program, stop).has_value();
  });
}

}  // namespace host
