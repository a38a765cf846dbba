// The module player over any module file at all, laid out as --export-module writes one (header,
// patterns, sample data), through the code the intro runs: the sound service loads it and resets
// the card, the timer handler plays a few patterns' worth of rows with their slides, the scroller's
// direct calls play more, and the card renders a little of it on the real timer interrupt.
//
// The player never reads the header's restart byte; here its lowest bit takes the card out of the
// machine. Uploading a long sample byte by byte through a card that renders as it goes is most of
// the time an input takes, and without the card the loader and the sequencer still do all of
// their work.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/machine.h"
#include "pc/runtime.h"
#include "sound/module_format.h"
#include "sound/service.h"
#include "sound/sound_system.h"

namespace {

constexpr std::size_t kModuleFileBytes = 77764;  // what the loader takes every module to be
constexpr int kTimerRows = 32;
constexpr int kDirectRows = 16;
constexpr pc::Nanos kCardListening = pc::kNanosPerSecond / 100;

pc::FarPtr PlaceInDosMemory(pc::Machine& m, std::span<const std::uint8_t> bytes) {
  std::uint16_t error = 0;
  const auto paragraphs = static_cast<std::uint16_t>(bytes.size() / 16 + 1);
  const std::uint16_t segment = m.dos().Allocate(paragraphs, error);
  m.memory().WriteBytes(std::uint32_t{segment} << 4, bytes);
  return {segment, 0};
}

// Where the sample data begins in a module file: after the header and as many patterns as the
// player counts.
std::size_t SampleDataOffset(std::span<const std::uint8_t> header) {
  const std::size_t sample_bytes = sound::TotalSampleBytes(header);
  const std::size_t patterns =
      sample_bytes >= kModuleFileBytes ? 0 : sound::PatternCount(kModuleFileBytes, sample_bytes);
  return sound::kHeaderSize + sound::kPatternSize * patterns;
}

void Service(pc::Machine& m, std::uint8_t function, pc::FarPtr at = {}) {
  pc::Regs regs;
  regs.set_bl(function);
  regs.es = at.segment;
  regs.dx = at.offset;
  m.Int86(sound::kServiceVector, regs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A header at least, padded with zero bytes.
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() < sound::kHeaderSize) file.resize(sound::kHeaderSize);
  const std::size_t samples_at = std::min(SampleDataOffset(file), file.size());

  const bool with_card = (sound::RestartPosition(file) & 1) == 0;
  pc::Machine machine(pc::MachineConfig{.gus_base = with_card ? std::optional<std::uint16_t>{0x240}
                                                              : std::nullopt});
  pc::Runtime runtime(machine);
  const pc::FarPtr song = PlaceInDosMemory(machine, file);
  const sound::ModuleBlocks module{
      song, pc::FarPtr::FromLinear(song.linear() + static_cast<std::uint32_t>(samples_at))};
  // Two code addresses in a zeroed block whose rest serves as the empty name and result word.
  const std::array<std::uint8_t, 256> zeroes{};
  const pc::FarPtr code = PlaceInDosMemory(machine, zeroes);
  sound::SoundSystem sound(machine.face(), runtime, module, {code, code + 1});
  sound.SoundInit();

  Service(machine, sound::kSoundDetect, code + 128);
  Service(machine, sound::kSoundLoadModule, code + 16);
  sound.SoundOutputOn();
  // The timer's ticks, as many as rows at the loaded speed would take.
  for (int tick = 0; tick < kTimerRows * 6; ++tick) {
    pc::Regs regs;
    sound.timer().TickHandler(regs);
  }
  for (int row = 0; row < kDirectRows; ++row) sound.PlayNextRow();
  Service(machine, sound::kSoundStart);
  machine.RunFor(kCardListening);
  Service(machine, sound::kSoundStop);
  Service(machine, sound::kSoundRelease);
  return 0;
}
