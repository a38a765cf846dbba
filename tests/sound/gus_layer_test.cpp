// The card layer, held to the port sequences the GF1 expects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sound_rig.h"

namespace {

using sound_test::Access;
using sound_test::Gf1Writes;
using sound_test::In;
using sound_test::Out;
using sound_test::RegWrite;
using sound_test::SoundRig;

constexpr bool kWord = true;
constexpr bool kByte = false;

TEST(GusLayer, VoiceOperationsWriteTheirRegisters) {
  struct Case {
    std::string name;
    std::function<void(sound::GusLayer&)> action;
    std::vector<RegWrite> writes;
  };
  const std::vector<Case> cases = {
      {"frequency 12000 is register value 279",
       [](sound::GusLayer& g) { g.GusSetFrequency(3, 12000); },
       {{3, 0x01, 279, kWord}}},
      {"addresses split into bits 7..19 and bits 0..6",
       [](sound::GusLayer& g) { g.GusSetVoiceAddresses(2, 16, 2752, 50136); },
       {{2, 0x0A, 0x0000, kWord},
        {2, 0x0B, 0x2000, kWord},
        {2, 0x02, 0x0015, kWord},
        {2, 0x03, 0x8000, kWord},
        {2, 0x04, 0x0187, kWord},
        {2, 0x05, 0xB000, kWord}}},
      {"ramp to level 0 ends at 6Dh",
       [](sound::GusLayer& g) { g.GusRampVolume(1, 0); },
       {{1, 0x06, 0x3F, kByte},
        {1, 0x09, 0x12, kByte},
        {1, 0x07, 0x12, kByte},
        {1, 0x08, 0x6D, kByte},
        {1, 0x0D, 0x00, kByte}}},
      {"ramp to level 63 ends at 0DFh",
       [](sound::GusLayer& g) { g.GusRampVolume(8, 63); },
       {{8, 0x06, 0x3F, kByte},
        {8, 0x09, 0x12, kByte},
        {8, 0x07, 0x12, kByte},
        {8, 0x08, 0xDF, kByte},
        {8, 0x0D, 0x00, kByte}}},
      {"a ramp above the table stays at its top",
       [](sound::GusLayer& g) { g.GusRampVolume(8, 200); },
       {{8, 0x06, 0x3F, kByte},
        {8, 0x09, 0x12, kByte},
        {8, 0x07, 0x12, kByte},
        {8, 0x08, 0xDF, kByte},
        {8, 0x0D, 0x00, kByte}}},
      {"volume levels are table words, clamped at the top",
       [](sound::GusLayer& g) {
         g.GusSetVolume(5, 0);
         g.GusSetVolume(5, 64);
       },
       {{5, 0x09, 0x6D60, kWord}, {5, 0x09, 0xDFC0, kWord}}},
      {"voice control and pan are bytes",
       [](sound::GusLayer& g) {
         g.GusSetVoiceControl(31, 3);
         g.GusSetPan(4, 13);
       },
       {{31, 0x00, 3, kByte}, {4, 0x0C, 13, kByte}}},
  };
  for (const Case& c : cases) {
    SoundRig rig;
    const auto trace = rig.Trace([&] { c.action(rig.sound.gus()); });
    EXPECT_EQ(Gf1Writes(trace), c.writes) << c.name;
  }
}

TEST(GusLayer, SelectsVoiceThenRegisterThenWritesTheWordInOneAccess) {
  SoundRig rig;
  const auto trace = rig.Trace([&] { rig.sound.gus().GusSetFrequency(3, 12000); });
  EXPECT_EQ(trace, (std::vector<Access>{Out(0x342, 3), Out(0x343, 0x01), Out(0x344, 279, 16)}));
}

TEST(GusLayer, UploadRewritesTheAddressBeforeEveryByteAndCrosses64KbBoundaries) {
  SoundRig rig;
  const pc::FarPtr bytes = rig.handlers.service + 16;
  rig.machine.memory().Write8(bytes, 0x11);
  rig.machine.memory().Write8(bytes + 1, 0x22);
  rig.machine.memory().Write8(bytes + 2, 0x33);
  const auto trace = rig.Trace([&] { rig.sound.gus().GusUpload(bytes, 0xFFFF, 3); });
  EXPECT_EQ(trace,
            (std::vector<Access>{Out(0x343, 0x44), Out(0x345, 0),                             //
                                 Out(0x343, 0x43), Out(0x344, 0xFFFF, 16), Out(0x347, 0x11),  //
                                 Out(0x343, 0x44), Out(0x345, 1),                             //
                                 Out(0x343, 0x43), Out(0x344, 0x0000, 16), Out(0x347, 0x22),  //
                                 Out(0x343, 0x43), Out(0x344, 0x0001, 16), Out(0x347, 0x33)}));
}

std::vector<Access> ProbeOfBase(std::uint16_t base, std::uint8_t read_back) {
  std::vector<Access> seq;
  auto delay = [&] {
    for (int i = 0; i < 7; ++i) seq.push_back(In(0x300));
  };
  seq.push_back(Out(base + 0x103, 0x4C));
  delay();
  delay();
  seq.push_back(Out(base + 0x103, 0x4C));
  seq.push_back(Out(base + 0x103, 0x43));
  seq.push_back(Out(base + 0x105, 0));
  seq.push_back(Out(base + 0x103, 0x44));
  seq.push_back(Out(base + 0x105, 0));
  seq.push_back(Out(base + 0x107, 0xAA));
  for (int i = 0; i < 6; ++i) delay();
  seq.push_back(In(base + 0x107, read_back));
  return seq;
}

TEST(GusLayer, ProbeWithoutAnyCardTriesAllNineBasesAndKeepsThePorts) {
  SoundRig rig(sound_test::EmbeddedModule(), {.gus_base = std::nullopt});
  std::uint16_t result = 0;
  const auto trace = rig.Trace([&] { result = rig.sound.gus().GusProbe(); });
  std::vector<Access> expected;
  for (std::uint16_t base = 0x200; base <= 0x280; base += 0x10) {
    const auto one = ProbeOfBase(base, 0xFF);
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rig.sound.gus().ports(), sound::GusPorts::FromBase(0x240));
}

// Needs the card model to read the test byte back from its DRAM.
TEST(GusLayer, ProbeFindsTheCardAt220hAfterTrying200hAnd210h) {
  SoundRig rig(sound_test::EmbeddedModule(), {.gus_base = 0x220});
  std::uint16_t result = 1;
  const auto trace = rig.Trace([&] { result = rig.sound.gus().GusProbe(); });
  std::vector<Access> expected;
  for (std::uint16_t base : {0x200, 0x210}) {
    const auto one = ProbeOfBase(base, 0xFF);
    expected.insert(expected.end(), one.begin(), one.end());
  }
  const auto found = ProbeOfBase(0x220, 0xAA);
  expected.insert(expected.end(), found.begin(), found.end());
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rig.sound.gus().ports(),
            (sound::GusPorts{0x220, 0x226, 0x322, 0x323, 0x324, 0x325, 0x327}));
}

TEST(GusLayer, OutputOnWritesFourToMixControl) {
  SoundRig rig;
  rig.sound.gus().GusSetBase(0x260);
  const auto trace = rig.Trace([&] { rig.sound.SoundOutputOn(); });
  EXPECT_EQ(trace, (std::vector<Access>{Out(0x260, 4)}));
}

}  // namespace
