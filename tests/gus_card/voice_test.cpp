// What a voice plays: its walk through the sample, its ends and loops, its volume and its pan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "card.h"

namespace {

using gus_test::Card;
using gus_test::Recorder;

constexpr std::uint32_t kSampleAt = 0x21000;
constexpr int kSampleLength = 64;
constexpr pc::Nanos kMillisecond = 1'000'000;

// Never zero, so the first sounding frame marks where the voice started.
std::vector<std::uint8_t> TestSample() {
  std::vector<std::uint8_t> s(kSampleLength);
  for (int i = 0; i < kSampleLength; ++i) s[i] = static_cast<std::uint8_t>(10 + (i * 37) % 100);
  return s;
}

// A running card with the test sample in DRAM, recording from before the voice starts.
class GusVoice : public ::testing::Test {
 protected:
  GusVoice() : card(m) {
    m.gus()->AttachAudioSink(&out);
    card.Reset();
    card.Upload(kSampleAt, sample);
    m.gus()->Flush();
    out.samples.clear();
  }

  // The left channel from the first sounding frame on.
  std::vector<int> PlayLeft(const Card::VoiceSetup& setup, pc::Nanos duration) {
    card.Play(1, setup);
    m.RunFor(duration);
    m.gus()->Flush();
    std::size_t first = 0;
    while (first < out.frames() && out.left(first) == 0) ++first;
    std::vector<int> left;
    for (std::size_t f = first; f < out.frames(); ++f) left.push_back(out.left(f));
    return left;
  }

  // Output per unit of sample value, measured on the loudest sample (109, at index 27).
  static constexpr int kLoudest = 27;
  double Gain(const std::vector<int>& left, int frames_per_sample = 1) const {
    return left.at(kLoudest * frames_per_sample) / static_cast<double>(sample[kLoudest]);
  }

  pc::Machine m;
  Card card;
  Recorder out;
  std::vector<std::uint8_t> sample = TestSample();
};

TEST_F(GusVoice, FrequencyControl1024PlaysOneSamplePerFrame) {
  const auto left =
      PlayLeft({.start = kSampleAt, .end = kSampleAt + kSampleLength}, 3 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{kSampleLength});
  const double gain = Gain(left);
  EXPECT_GT(gain, 100.0);
  for (int i = 0; i < kSampleLength; ++i) EXPECT_NEAR(left[i], gain * sample[i], 2.0) << i;
}

// A 16-bit voice addresses words, two bytes low first, at twice its address within its 256 KB bank.
TEST_F(GusVoice, SixteenBitVoicePlaysLittleEndianWords) {
  constexpr std::uint32_t kWordAddress = 0x50000;  // bank 1, bytes from 60000h
  std::vector<std::uint8_t> words;
  for (const std::uint8_t value : sample) {
    words.push_back(0x00);
    words.push_back(value);
  }
  card.Upload(0x60000, words);
  const auto left =
      PlayLeft({.start = kWordAddress, .end = kWordAddress + kSampleLength, .control = 0x04},
               3 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{kSampleLength + 1});
  const double gain = Gain(left);
  EXPECT_GT(gain, 100.0);
  for (int i = 0; i < kSampleLength; ++i) EXPECT_NEAR(left[i], gain * sample[i], 2.0) << i;
  EXPECT_EQ(left[kSampleLength], 0);
}

TEST_F(GusVoice, FrequencyControl512PlaysAtHalfSpeedAndInterpolates) {
  const auto left = PlayLeft(
      {.start = kSampleAt, .end = kSampleAt + kSampleLength, .frequency = 512}, 4 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{2 * kSampleLength});
  const double gain = Gain(left, 2);
  for (int i = 0; i + 1 < kSampleLength; ++i) {
    EXPECT_NEAR(left[2 * i], gain * sample[i], 2.0) << i;
    EXPECT_NEAR(left[2 * i + 1], gain * (sample[i] + sample[i + 1]) / 2.0, 2.0) << i;
  }
}

TEST_F(GusVoice, NonLoopingVoiceStopsAtItsEnd) {
  const auto left =
      PlayLeft({.start = kSampleAt, .end = kSampleAt + kSampleLength}, 3 * kMillisecond);
  std::size_t sounding = 0;
  while (sounding < left.size() && left[sounding] != 0) ++sounding;
  EXPECT_EQ(sounding, std::size_t{kSampleLength});
  for (std::size_t f = sounding; f < left.size(); ++f) ASSERT_EQ(left[f], 0) << f;
  card.SelectVoice(1);
  EXPECT_EQ(card.ReadByte(0x80) & 0x01, 0x01);
  EXPECT_EQ(card.ReadWord(0x8A), (kSampleAt + kSampleLength) >> 7);
}

TEST_F(GusVoice, LoopingVoiceWrapsToItsLoopStart) {
  constexpr int kLoopFrom = 16;
  const auto left = PlayLeft({.start = kSampleAt,
                              .loop_start = kSampleAt + kLoopFrom,
                              .end = kSampleAt + kSampleLength,
                              .control = 0x08},
                             5 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{200});
  const double gain = Gain(left);
  for (int f = 0; f < 200; ++f) {
    const int i =
        f < kSampleLength ? f : kLoopFrom + (f - kSampleLength) % (kSampleLength - kLoopFrom);
    ASSERT_NEAR(left[f], gain * sample[i], 2.0) << f;
  }
  card.SelectVoice(1);
  EXPECT_EQ(card.ReadByte(0x80) & 0x03, 0x00);
}

// At one and a half samples per frame the wrap lands between samples: the overshoot past the end
// carries over to the loop start, and the value there is interpolated.
TEST_F(GusVoice, LoopKeepsTheOvershootAtFractionalSteps) {
  constexpr int kLoopFrom = 16;
  const auto left = PlayLeft({.start = kSampleAt,
                              .loop_start = kSampleAt + kLoopFrom,
                              .end = kSampleAt + kSampleLength,
                              .frequency = 1536,
                              .control = 0x08},
                             5 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{200});
  const auto at = [&](double position) {
    const int i = static_cast<int>(position);
    const double next = i + 1 < kSampleLength ? sample[i + 1] : 0.0;
    return sample[i] + (next - sample[i]) * (position - i);
  };
  const double gain = left[18] / at(27.0);
  double position = 0;
  for (int f = 0; f < 200; ++f) {
    ASSERT_NEAR(left[f], gain * at(position), 2.0) << f << " at " << position;
    position += 1.5;
    if (position >= kSampleLength) position -= kSampleLength - kLoopFrom;
  }
}

TEST_F(GusVoice, BidirectionalLoopTurnsRoundAtBothEnds) {
  constexpr int kLoopFrom = 16;
  const auto left = PlayLeft({.start = kSampleAt,
                              .loop_start = kSampleAt + kLoopFrom,
                              .end = kSampleAt + kSampleLength,
                              .control = 0x18},
                             5 * kMillisecond);
  ASSERT_GE(left.size(), std::size_t{200});
  const double gain = Gain(left);
  // Up to the end, then back down by the overshoot to the loop start and up again.
  std::vector<int> expected;
  for (int i = 0; i < kSampleLength; ++i) expected.push_back(i);
  while (expected.size() < 200) {
    for (int i = kSampleLength; i > kLoopFrom; --i) expected.push_back(i);
    for (int i = kLoopFrom; i < kSampleLength; ++i) expected.push_back(i);
  }
  for (int f = 0; f < 200; ++f) {
    const int i = expected[f];
    const double value = i < kSampleLength ? sample[i] : 0.0;  // DRAM past the end is clear
    ASSERT_NEAR(left[f], gain * value, 2.0) << f;
  }
}

TEST_F(GusVoice, VolumeRampRunsToItsEndAndStops) {
  card.SelectVoice(1);
  card.WriteByte(0x06, 0x3F);
  card.WriteByte(0x09, 0x12);
  card.WriteByte(0x07, 0x12);
  card.WriteByte(0x08, 0xDF);
  card.WriteByte(0x0D, 0x00);
  std::uint16_t previous = card.ReadWord(0x89);
  EXPECT_LT(previous, 0x1800);  // under way, not there at once
  for (int step = 0; step < 20; ++step) {
    m.RunFor(100'000);
    const std::uint16_t volume = card.ReadWord(0x89);
    EXPECT_GE(volume, previous);
    previous = volume;
  }
  EXPECT_EQ(card.ReadWord(0x89), 0xDF00);
  EXPECT_EQ(card.ReadByte(0x8D) & 0x01, 0x01);
  m.RunFor(10 * kMillisecond);
  EXPECT_EQ(card.ReadWord(0x89), 0xDF00);
}

TEST_F(GusVoice, PanPlacesTheVoiceBetweenLeftAndRight) {
  struct Case {
    std::uint8_t pan;
    double min_right_share;
    double max_right_share;
  };
  for (const Case c : {Case{0, 0.0, 0.01}, Case{7, 0.4, 0.5}, Case{15, 0.99, 1.0}}) {
    card.Play(1, {.start = kSampleAt,
                  .loop_start = kSampleAt,
                  .end = kSampleAt + kSampleLength,
                  .volume = 0xDFC0,
                  .pan = c.pan,
                  .control = 0x08});
    m.gus()->Flush();
    out.samples.clear();
    m.RunFor(10 * kMillisecond);
    m.gus()->Flush();
    double left = 0;
    double right = 0;
    for (std::size_t f = 0; f < out.frames(); ++f) {
      left += std::abs(out.left(f));
      right += std::abs(out.right(f));
    }
    ASSERT_GT(left + right, 0.0);
    const double share = right / (left + right);
    EXPECT_GE(share, c.min_right_share) << "pan " << int{c.pan};
    EXPECT_LE(share, c.max_right_share) << "pan " << int{c.pan};
  }
}

}  // namespace
