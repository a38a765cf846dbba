// The sound device's side of the window's sound: pausing and muting fade the wave instead of
// cutting it (a cut is a click), a pause keeps what is not yet heard for the resume, and the
// frames taken are the clock the window runs by.
#include "host/core/playout_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using host::PlayoutBuffer;

constexpr std::int16_t kLoud = 20000;

std::vector<std::int16_t> Pull(PlayoutBuffer& buffer, std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2, -1);
  buffer.Pull(out);
  return out;
}

// The largest change from one sample of a channel to the next, the first against `before`.
int LargestStep(const std::vector<std::int16_t>& out, int before) {
  int largest = std::abs(out[0] - before);
  for (std::size_t i = 2; i < out.size(); i += 2)
    largest = std::max(largest, std::abs(out[i] - out[i - 2]));
  return largest;
}

TEST(PlayoutBuffer, PauseAndMuteFadeOutAndInWithoutACut) {
  struct Case {
    const char* what;
    void (*set)(PlayoutBuffer&, bool);
    bool keeps_sound_for_later;
  };
  const Case cases[] = {
      {"pause", [](PlayoutBuffer& b, bool on) { b.SetPaused(on); }, true},
      {"mute", [](PlayoutBuffer& b, bool on) { b.SetMuted(on); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayoutBuffer buffer;
    buffer.Push(std::vector<std::int16_t>(2 * 8192, kLoud));
    ASSERT_EQ(LargestStep(Pull(buffer, 1024), 0), kLoud / PlayoutBuffer::kRampFrames + 1)
        << "the first sound fades in too";
    c.set(buffer, true);
    const auto fading = Pull(buffer, 1024);
    EXPECT_LE(LargestStep(fading, kLoud), kLoud / PlayoutBuffer::kRampFrames + 1);
    EXPECT_EQ(fading[2 * PlayoutBuffer::kRampFrames], 0) << "silent within the ramp";
    EXPECT_EQ(fading.back(), 0);
    const std::uint64_t played = buffer.frames_played();
    Pull(buffer, 1024);
    EXPECT_EQ(buffer.frames_played() == played, c.keeps_sound_for_later)
        << "a pause stops the clock; a mute lets it run";
    c.set(buffer, false);
    const auto back = Pull(buffer, 1024);
    EXPECT_LE(LargestStep(back, 0), kLoud / PlayoutBuffer::kRampFrames + 1);
    EXPECT_EQ(back.back(), kLoud);
    EXPECT_EQ(buffer.underruns(), 0u);
  }
}

TEST(PlayoutBuffer, AStepPassesItsFramesUnheardAndAFlushDropsWhatIsHeld) {
  PlayoutBuffer buffer;
  buffer.Push(std::vector<std::int16_t>(2 * 4000, kLoud));
  buffer.SetPaused(true);
  buffer.Skip(600);
  Pull(buffer, 256);
  EXPECT_EQ(buffer.frames_played(), 600u);
  buffer.Flush();
  buffer.SetPaused(false);
  const auto out = Pull(buffer, 256);
  EXPECT_EQ(buffer.frames_played(), 600u) << "what was dropped is not counted as heard";
  EXPECT_EQ(out.back(), 0);
  EXPECT_EQ(buffer.underruns(), 1u) << "and the device found nothing to play";
}

// A step made before its sound has come (the first frame of a run that begins paused) passes
// over that sound once it comes, not over nothing.
TEST(PlayoutBuffer, AStepPassesOverSoundThatComesAfterIt) {
  PlayoutBuffer buffer;
  buffer.SetPaused(true);
  buffer.Skip(600);
  Pull(buffer, 256);
  std::vector<std::int16_t> sound(2 * 1000, kLoud);
  std::fill(sound.begin() + 2 * 600, sound.end(), kLoud / 2);
  buffer.Push(sound);
  Pull(buffer, 256);
  EXPECT_EQ(buffer.frames_played(), 600u);
  buffer.SetPaused(false);
  const auto out = Pull(buffer, 1024);
  EXPECT_EQ(out[2 * 300], kLoud / 2) << "the step's own sound went unheard";
}

}  // namespace
