// The whole intro with its wait loops leaping and with every read of them made one by one: the
// frame log, the sound and the I/O trace must come out the same, byte for byte. Without a trace
// to hear of every read, a leap goes on past the beam's lines, the card's deliveries and the
// host's tick, and still nothing may change.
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

// The frame log's lines; on the way, the frame log's own hasher, which reads only the rows whose
// versions moved, is held to the library's hash of every frame.
struct FrameLines : pc::FrameSink {
  Digest& digest;
  host::FrameHasher hasher;
  explicit FrameLines(Digest& d) : digest(d) {}
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    FrameDoneVersioned(record, rgb, {});
  }
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override {
    const std::uint64_t hash = host::FrameHash(rgb);
    EXPECT_EQ(hasher.Hash(rgb, row_versions), hash) << "frame " << record.number;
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

// The run as the host makes it: its periodic tick collects the card's sound.
void RunWholeIntro(bool leaping, bool traced, Outputs& out) {
  pc::Machine machine;
  machine.SetLeaping(leaping);
  FrameLines frames(out.frames);
  machine.vga().AttachFrameSink(&frames);
  host::AudioFeed feed;
  Samples samples(out.sound);
  feed.Add(&samples);
  machine.gus()->AttachAudioSink(&feed);
  FILE* stream = traced ? out.trace.OpenStream() : nullptr;
  ASSERT_TRUE(stream != nullptr || !traced);
  auto trace = traced ? std::make_unique<host::IoTrace>(stream) : nullptr;
  machine.SetIoTrace(trace.get());
  host::HostTick tick(machine, [&](pc::Nanos) { machine.gus()->Flush(); });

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

TEST(WaitLeapWholeRun, FrameLogSoundAndTraceAreTheSameByteForByte) {
  Outputs stepped, leapt, untraced;
  RunWholeIntro(false, true, stepped);
  RunWholeIntro(true, true, leapt);
  RunWholeIntro(true, false, untraced);
  EXPECT_GT(stepped.frames.bytes(), 14000u * 150) << "some fourteen thousand frames";
  EXPECT_GT(stepped.sound.bytes(), 200u * 44100 * 4) << "over 200 seconds of sound";
  for (const Outputs* run : {&leapt, &untraced}) {
    SCOPED_TRACE(run == &leapt ? "leaping, traced" : "leaping, with no trace");
    EXPECT_EQ(run->end, stepped.end);
    EXPECT_EQ(run->frames.bytes(), stepped.frames.bytes());
    EXPECT_EQ(run->frames.value(), stepped.frames.value());
    EXPECT_EQ(run->sound.bytes(), stepped.sound.bytes());
    EXPECT_EQ(run->sound.value(), stepped.sound.value());
  }
  EXPECT_GT(stepped.trace.bytes(), 300'000'000u);
  EXPECT_EQ(leapt.trace.bytes(), stepped.trace.bytes());
  EXPECT_EQ(leapt.trace.value(), stepped.trace.value());
}

}  // namespace
