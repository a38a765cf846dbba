// A sound system on a bare machine, with a module written into DOS memory: the embedded song or
// a small fixture. Plus a recorder of port accesses and a reader that turns them back into GF1
// register writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <span>
#include <vector>

#include "assets/stored_blocks.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "sound/song_clock.h"
#include "sound/sound_system.h"

namespace sound_test {

struct Access {
  pc::IoDirection dir;
  int width;
  std::uint16_t port;
  std::uint16_t value;
  bool operator==(const Access&) const = default;
};

inline void PrintTo(const Access& a, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "%s%d %03Xh %Xh", a.dir == pc::IoDirection::kOut ? "out" : "in",
                a.width, a.port, a.value);
  *os << text;
}

inline Access Out(std::uint16_t port, std::uint16_t value, int width = 8) {
  return {pc::IoDirection::kOut, width, port, value};
}
inline Access In(std::uint16_t port, std::uint16_t value = 0xFF) {
  return {pc::IoDirection::kIn, 8, port, value};
}

class IoRecorder : public pc::IoTraceSink {
 public:
  void Access(pc::Nanos, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    accesses.push_back({dir, width, port, value});
  }
  std::vector<sound_test::Access> Outs(std::uint16_t port) const {
    std::vector<sound_test::Access> out;
    for (const auto& a : accesses)
      if (a.dir == pc::IoDirection::kOut && a.port == port) out.push_back(a);
    return out;
  }
  std::vector<sound_test::Access> accesses;
};

// One write to a GF1 register, as the register-select protocol spells it out.
struct RegWrite {
  std::uint8_t voice;
  std::uint8_t reg;
  std::uint16_t value;
  bool word;
  bool operator==(const RegWrite&) const = default;
};

inline void PrintTo(const RegWrite& w, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "v%d r%02Xh=%Xh%s", w.voice, w.reg, w.value, w.word ? "w" : "");
  *os << text;
}

inline std::vector<RegWrite> Gf1Writes(const std::vector<Access>& accesses,
                                       std::uint16_t base = 0x240) {
  const sound::GusPorts ports = sound::GusPorts::FromBase(base);
  std::vector<RegWrite> writes;
  std::uint8_t voice = 0, reg = 0;
  for (const Access& a : accesses) {
    if (a.dir != pc::IoDirection::kOut) continue;
    const auto v8 = static_cast<std::uint8_t>(a.value);
    if (a.port == ports.voice_select) voice = v8;
    if (a.port == ports.register_select) reg = v8;
    if (a.port == ports.data_high) writes.push_back({voice, reg, v8, false});
    if (a.port == ports.data_low && a.width == 16) writes.push_back({voice, reg, a.value, true});
  }
  return writes;
}

inline std::vector<RegWrite> WritesTo(const std::vector<RegWrite>& writes, std::uint8_t reg) {
  std::vector<RegWrite> out;
  for (const auto& w : writes)
    if (w.reg == reg) out.push_back(w);
  return out;
}

// A module laid out as the loader reads it. The loader works out the pattern count from the
// embedded module's fixed size, so a fixture with little sample data holds room for 37 patterns.
struct FixtureModule {
  static constexpr std::size_t kPatternRoom = 38;
  std::vector<std::uint8_t> song = std::vector<std::uint8_t>(1084 + 2048 * kPatternRoom);
  std::vector<std::uint8_t> samples;

  void SetWord(std::size_t at, std::uint16_t v) {
    song[at] = static_cast<std::uint8_t>(v >> 8);
    song[at + 1] = static_cast<std::uint8_t>(v);
  }
  // Appends the sample's bytes (0, 1, 2, ... from `first`) to the sample data.
  void AddSample(int n, std::uint16_t words, std::uint8_t volume,
                 std::uint16_t loop_start_words = 0, std::uint16_t loop_words = 1,
                 std::uint8_t first = 0) {
    const std::size_t at = 20 + 30 * static_cast<std::size_t>(n - 1);
    SetWord(at + 22, words);
    song[at + 25] = volume;
    SetWord(at + 26, loop_start_words);
    SetWord(at + 28, loop_words);
    for (int i = 0; i < 2 * words; ++i) samples.push_back(static_cast<std::uint8_t>(first + i));
  }
  void SetOrder(std::initializer_list<std::uint8_t> order) {
    song[950] = static_cast<std::uint8_t>(order.size());
    std::size_t i = 952;
    for (std::uint8_t p : order) song[i++] = p;
  }
  // row counts from 0, channel from 1 as the player names them.
  void SetCell(int pattern, int row, int channel, std::uint16_t period, std::uint8_t sample,
               std::uint8_t effect = 0, std::uint8_t parameter = 0) {
    const std::size_t at = 1084 + 2048 * static_cast<std::size_t>(pattern) +
                           32 * static_cast<std::size_t>(row) +
                           4 * static_cast<std::size_t>(channel - 1);
    song[at] = static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8));
    song[at + 1] = static_cast<std::uint8_t>(period);
    song[at + 2] = static_cast<std::uint8_t>((sample & 0x0F) << 4 | effect);
    song[at + 3] = parameter;
  }
};

inline FixtureModule EmbeddedModule() {
  FixtureModule m;
  const auto song = assets::Stored(assets::Block::ModuleSongBlock).bytes;
  const auto samples = assets::Stored(assets::Block::ModuleSampleBlock).bytes;
  m.song.assign(song.begin(), song.end());
  m.samples.assign(samples.begin(), samples.end());
  return m;
}

class SoundRig {
 public:
  explicit SoundRig(const FixtureModule& module = EmbeddedModule(), pc::MachineConfig config = {})
      : machine(config),
        runtime(machine),
        module_blocks{Place(module.song), Place(module.samples)},
        handlers(CodeAddresses()),
        sound(machine.face(), runtime, module_blocks, handlers) {}

  // Loads the module through the service, as the driver does.
  void Install() {
    if (!installed_) sound.SoundInit();
    installed_ = true;
  }
  void Load() {
    Install();
    pc::Regs r;
    r.set_bl(sound::kSoundLoadModule);
    r.es = handlers.service.segment;  // 32 zero bytes: an empty name
    r.dx = 16;
    machine.Int86(sound::kServiceVector, r);
  }
  std::vector<Access> Trace(const std::function<void()>& action) {
    IoRecorder recorder;
    machine.SetIoTrace(&recorder);
    action();
    machine.SetIoTrace(nullptr);
    return recorder.accesses;
  }

  pc::Machine machine;
  pc::Runtime runtime;
  sound::ModuleBlocks module_blocks;
  sound::HandlerAddresses handlers;
  sound::SoundSystem sound;

 private:
  bool installed_ = false;

  pc::FarPtr Place(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t error = 0;
    const auto paragraphs = static_cast<std::uint16_t>(bytes.size() / 16 + 1);
    const std::uint16_t segment = machine.dos().Allocate(paragraphs, error);
    machine.memory().WriteBytes(std::uint32_t{segment} << 4, bytes);
    return {segment, 0};
  }
  // Two code addresses in a zeroed block whose rest serves as an empty module name.
  sound::HandlerAddresses CodeAddresses() {
    const pc::FarPtr block = Place(std::vector<std::uint8_t>(256));
    return {block, block + 1};
  }
};

// Card DRAM as a trace of uploads leaves it: the DRAM I/O address registers and the data port.
inline std::vector<std::uint8_t> DramFromTrace(const std::vector<Access>& accesses,
                                               std::uint16_t base = 0x240) {
  const sound::GusPorts ports = sound::GusPorts::FromBase(base);
  std::vector<std::uint8_t> dram(1 << 20);
  std::uint8_t reg = 0;
  std::uint32_t low = 0, high = 0;
  for (const Access& a : accesses) {
    if (a.dir != pc::IoDirection::kOut) continue;
    if (a.port == ports.register_select) reg = static_cast<std::uint8_t>(a.value);
    if (a.port == ports.data_low && a.width == 16 && reg == 0x43) low = a.value;
    if (a.port == ports.data_high && reg == 0x44) high = a.value;
    if (a.port == ports.dram_data)
      dram[(high << 16 | low) & 0xFFFFF] = static_cast<std::uint8_t>(a.value);
  }
  return dram;
}

}  // namespace sound_test
