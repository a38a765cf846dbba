// The whole intro with the machine's shortcuts taken and with all of them off, the work done the
// plain way: the frame log, the sound and the I/O trace must come out the same, byte for byte.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <memory>

#include "host/core/audio_feed.h"
#include "host/core/frame_hasher.h"
#include "host/core/host_tick.h"
#include "host/recordings/frame_log.h"
#include "host/recordings/io_trace.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

// A running XXH3-64 of everything written to it, and how many bytes that was.
class Digest {
 public:
  Digest() : state_(XXH3_createState()) { XXH3_64bits_reset(state_); }
  ~Digest() { XXH3_freeState(state_); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void Add(const void* data, std::size_t size) {
    XXH3_64bits_update(state_, data, size);
    bytes_ += size;
  }
  std::uint64_t value() const { return XXH3_64bits_digest(state_); }
  std::uint64_t bytes() const { return bytes_; }

  // A stream whose bytes go into the digest, for writers that want a FILE.
  FILE* OpenStream() {
    cookie_io_functions_t io{};
    io.write = [](void* self, const char* data, std::size_t size) -> ssize_t {
      static_cast<Digest*>(self)->Add(data, size);
      return static_cast<ssize_t>(size);
    };
    return fopencookie(this, "w", io);
  }

 private:
  XXH3_state_t* state_;
  std::uint64_t bytes_ = 0;
};

// The frame log's lines, of the frames whose pixels it takes: runs of drawn frames between runs
// of frames no one looks at, so that the card meets both. On the way, the frame log's own hasher,
// which reads only the rows whose versions moved, is held to the library's hash of every frame.
struct FrameLines : pc::FrameSink {
  Digest& digest;
  host::FrameHasher hasher;
  explicit FrameLines(Digest& d) : digest(d) {}
  bool WantsPixels(std::uint64_t number) const override { return number / 64 % 3 != 1; }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    FrameDoneVersioned(record, rgb, {});
  }
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override {
    std::uint64_t hash = 0;
    if (!rgb.empty()) {
      hash = host::FrameHash(rgb);
      EXPECT_EQ(hasher.Hash(rgb, row_versions), hash) << "frame " << record.number;
    }
    const std::string line = host::FrameLogLine(record, "", hash) + "\n";
    digest.Add(line.data(), line.size());
  }
};

struct Samples : pc::AudioSink {
  Digest& digest;
  explicit Samples(Digest& d) : digest(d) {}
  void Audio(std::span<const std::int16_t> frames, std::uint32_t) override {
    digest.Add(frames.data(), frames.size_bytes());
  }
};

struct Outputs {
  Digest frames, sound, trace;
  pc::Nanos end = 0;
};

// The sound is heard from a minute in, as a run started there hears it: until then the card's
// voices move on with no one taking what they play.
constexpr pc::Nanos kSoundHeardFromNs = 60 * pc::kNanosPerSecond;

// The run as the host makes it: its periodic tick collects the card's sound.
void RunWholeIntro(const pc::Shortcuts& shortcuts, bool traced, Outputs& out) {
  pc::Machine machine(pc::MachineConfig{.shortcuts = shortcuts});
  FrameLines frames(out.frames);
  machine.vga().AttachFrameSink(&frames);
  host::AudioFeed feed(/*held=*/true);
  Samples samples(out.sound);
  feed.Add(&samples);
  machine.gus()->AttachAudioSink(&feed);
  FILE* stream = traced ? out.trace.OpenStream() : nullptr;
  ASSERT_TRUE(stream != nullptr || !traced);
  auto trace = traced ? std::make_unique<host::IoTrace>(stream) : nullptr;
  machine.SetIoTrace(trace.get());
  bool heard = false;
  host::HostTick tick(machine, [&](pc::Nanos now) {
    if (!heard && now >= kSoundHeardFromNs) {
      feed.StartAt(now);
      heard = true;
    }
    machine.gus()->Flush();
  });

  const testing_support::IntroRun run = testing_support::RunIntroPart(machine, {});
  EXPECT_EQ(run.exit_code, 0);
  machine.gus()->Flush();
  out.end = machine.clock().now();
  machine.SetIoTrace(nullptr);
  if (trace) {
    trace->Flush();
    std::fclose(stream);
  }
  machine.gus()->AttachAudioSink(nullptr);
  machine.vga().AttachFrameSink(nullptr);
}

constexpr pc::Shortcuts kNone{.leap_waits = false,
                              .unheard_sound_unmixed = false,
                              .lines_at_frame_edges = false,
                              .stores_marked = false,
                              .drawn_lines_in_runs = false};

struct Case {
  const char* name;
  pc::Shortcuts shortcuts;
  bool traced;
};

// Each shortcut alone, then all of them; without a trace to hear of every read, a leap goes on
// past the beam's lines, the card's deliveries and the host's tick. Drawn lines run on only
// inside such a leap, so they are tried with one.
const Case kCases[] = {
    {"waits leap",
     {.unheard_sound_unmixed = false,
      .lines_at_frame_edges = false,
      .stores_marked = false,
      .drawn_lines_in_runs = false},
     true},
    {"unheard sound unmixed",
     {.leap_waits = false,
      .lines_at_frame_edges = false,
      .stores_marked = false,
      .drawn_lines_in_runs = false},
     true},
    {"lines at frame edges",
     {.leap_waits = false,
      .unheard_sound_unmixed = false,
      .stores_marked = false,
      .drawn_lines_in_runs = false},
     true},
    {"stores marked",
     {.leap_waits = false,
      .unheard_sound_unmixed = false,
      .lines_at_frame_edges = false,
      .drawn_lines_in_runs = false},
     true},
    {"drawn lines in runs, waits leaping, no trace",
     {.unheard_sound_unmixed = false, .lines_at_frame_edges = false, .stores_marked = false},
     false},
    {"every shortcut", {}, true},
    {"every shortcut, no trace", {}, false},
};

TEST(ShortcutsWholeRun, FrameLogSoundAndTraceAreThoseOfThePlainRunByteForByte) {
  Outputs plain;
  RunWholeIntro(kNone, true, plain);
  EXPECT_GT(plain.frames.bytes(), 14000u * 150) << "some fourteen thousand frames";
  EXPECT_GT(plain.sound.bytes(), 140u * 44100 * 4) << "over 140 seconds of sound heard";
  EXPECT_GT(plain.trace.bytes(), 300'000'000u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Outputs run;
    RunWholeIntro(c.shortcuts, c.traced, run);
    EXPECT_EQ(run.end, plain.end);
    EXPECT_EQ(run.frames.bytes(), plain.frames.bytes());
    EXPECT_EQ(run.frames.value(), plain.frames.value());
    EXPECT_EQ(run.sound.bytes(), plain.sound.bytes());
    EXPECT_EQ(run.sound.value(), plain.sound.value());
    if (c.traced) {
      EXPECT_EQ(run.trace.bytes(), plain.trace.bytes());
      EXPECT_EQ(run.trace.value(), plain.trace.value());
    }
  }
}

}  // namespace
