// The card's output as a stream: its rate, its timing against the machine's clock, and when it
// is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "card.h"

namespace {

using gus_test::Card;
using gus_test::Recorder;

constexpr pc::Nanos kSecond = pc::kNanosPerSecond;

TEST(GusOutput, OneSecondHoldsExactlyTheRateInFrames) {
  struct Rate {
    std::uint8_t active_voices;
    std::uint32_t hz;
  };
  struct Pattern {
    const char* name;
    std::function<void(pc::Machine&, Card&, pc::Nanos end)> run;
  };
  const std::vector<Pattern> patterns = {
      {"idle", [](pc::Machine& m, Card&, pc::Nanos end) { m.RunFor(end - m.clock().now()); }},
      {"polling the card",
       [](pc::Machine& m, Card&, pc::Nanos end) {
         while (m.clock().now() < end) m.In8(0x246);
       }},
      {"programming a voice and flushing",
       [](pc::Machine& m, Card& card, pc::Nanos end) {
         while (m.clock().now() + 20'000 < end) {
           card.SelectVoice(3);
           card.WriteWord(0x01, 0x0400);
           card.WriteByte(0x0E, static_cast<std::uint8_t>(card.ReadByte(0x8E)));
           m.gus()->Flush();
           m.RunFor(7'000);
         }
         m.RunFor(end - m.clock().now());
       }},
  };
  for (const Rate r :
       {Rate{0xCD, 44100}, Rate{0xCE, 41160}, Rate{0xDF, 19293}, Rate{0xC0, 44100}}) {
    for (const Pattern& p : patterns) {
      pc::Machine m;
      Card card(m);
      Recorder out;
      m.gus()->AttachAudioSink(&out);
      card.Reset(r.active_voices);
      m.RunFor(3'333'333);  // off any frame boundary
      m.gus()->Flush();
      out.samples.clear();
      p.run(m, card, m.clock().now() + kSecond);
      m.gus()->Flush();
      EXPECT_EQ(out.frames(), r.hz) << p.name << ", voices " << std::hex << int{r.active_voices};
      EXPECT_EQ(out.rate_hz, r.hz);
      EXPECT_EQ(m.gus()->output_rate(), r.hz);
    }
  }
}

// Output flows from the clock alone, and a port access first brings it up to the access's time.
TEST(GusOutput, StreamFollowsTheClock) {
  pc::Machine m;
  Card card(m);
  Recorder out;
  m.gus()->AttachAudioSink(&out);
  card.Reset();
  const std::size_t before = out.frames();
  m.RunFor(100'000'000);
  EXPECT_NEAR(static_cast<double>(out.frames() - before), 4410.0, 300.0);
}

// Every access brings the output up to its own time first, so a voice sounds from the frame after
// the write that starts it to the frame of the write that stops it, wherever the batches fall.
TEST(GusOutput, ChangesLandOnTheFrameOfTheirAccess) {
  pc::Machine m;
  Card card(m);
  Recorder out;
  m.gus()->AttachAudioSink(&out);
  card.Reset();
  const std::vector<std::uint8_t> loud(256, 0x60);
  card.Upload(0, loud);
  for (const pc::Nanos playing : {pc::Nanos{2'500'000}, pc::Nanos{7'000'000}, pc::Nanos{40'000}}) {
    card.Play(1, {.start = 0, .loop_start = 0, .end = 200, .control = 0x03});
    m.RunFor(1'234'567);
    m.gus()->Flush();
    out.samples.clear();
    card.SelectVoice(1);
    m.Out8(0x343, 0x00);
    const pc::Nanos started = m.clock().now() + pc::kIoCycleNs;
    m.Out8(0x345, 0x08);
    m.RunFor(playing);
    m.Out8(0x345, 0x03);
    const pc::Nanos stopped = m.clock().now();
    m.RunFor(3'000'000);
    m.gus()->Flush();
    const auto sounding = std::count_if(out.samples.begin(), out.samples.end(),
                                        [](std::int16_t s) { return s != 0; });
    const double expected = (stopped - started) * 44100.0 / pc::kNanosPerSecond;
    EXPECT_NEAR(static_cast<double>(sounding), expected, 1.0) << playing;
  }
}

TEST(GusOutput, SilentWhileResetDacOffOrLineOutDisabled) {
  struct Case {
    const char* name;
    std::uint8_t mix_control;
    std::uint8_t reset;
    bool audible;
  };
  const std::vector<std::uint8_t> loud(256, 0x60);
  for (const Case c : {Case{"running", 4, 7, true}, Case{"interrupts off", 4, 3, true},
                       Case{"line out disabled", 6, 7, false}, Case{"dac off", 4, 5, false},
                       Case{"held in reset", 4, 0, false}}) {
    pc::Machine m;
    Card card(m);
    Recorder out;
    m.gus()->AttachAudioSink(&out);
    card.Reset();
    card.Upload(0, loud);
    card.Play(1, {.start = 0, .loop_start = 0, .end = 200, .pan = 7, .control = 0x08});
    card.WriteMixControl(c.mix_control);
    card.WriteByte(0x4C, c.reset);
    m.gus()->Flush();
    out.samples.clear();
    m.RunFor(10'000'000);
    m.gus()->Flush();
    EXPECT_EQ(out.frames(), 441u) << c.name;
    const bool sounding =
        std::any_of(out.samples.begin(), out.samples.end(), [](std::int16_t s) { return s != 0; });
    EXPECT_EQ(sounding, c.audible) << c.name;
  }
}

// Eight full-scale voices at the player's loudest volume: loud, and never wrapped round.
TEST(GusOutput, LoudMixSaturatesInsteadOfWrapping) {
  pc::Machine m;
  Card card(m);
  Recorder out;
  m.gus()->AttachAudioSink(&out);
  card.Reset();
  const std::vector<std::uint8_t> peak(256, 0x7F);
  card.Upload(0, peak);
  for (int v = 1; v <= 8; ++v) {
    card.Play(
        v, {.start = 0, .loop_start = 0, .end = 200, .volume = 0xDFC0, .pan = 0, .control = 0x08});
  }
  m.gus()->Flush();
  out.samples.clear();
  m.RunFor(5'000'000);
  m.gus()->Flush();
  ASSERT_GT(out.frames(), 0u);
  for (std::size_t f = 0; f < out.frames(); ++f) ASSERT_GT(out.left(f), 16000) << f;
  card.Reset();
  card.Play(1,
            {.start = 0, .loop_start = 0, .end = 200, .volume = 0xDFC0, .pan = 0, .control = 0x08});
  card.Play(2,
            {.start = 0, .loop_start = 0, .end = 200, .volume = 0xDFC0, .pan = 0, .control = 0x08});
  m.gus()->Flush();
  out.samples.clear();
  m.RunFor(1'000'000);
  m.gus()->Flush();
  EXPECT_LT(out.left(out.frames() - 1), 32767);  // two voices are far from clipping
}

}  // namespace
