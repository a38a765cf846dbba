// Finding the card, and its sample memory reached through the DRAM I/O address and data port.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "card.h"

namespace {

using gus_test::Card;

// The intro's probe at one base: select reset, wait, write AAh at DRAM 0, wait, read it back.
std::uint8_t ProbeAt(pc::Machine& m, std::uint16_t b) {
  Card probe(m, b);
  m.Out8(b + 0x103, 0x4C);
  probe.Delay();
  probe.Delay();
  m.Out8(b + 0x103, 0x4C);
  m.Out8(b + 0x103, 0x43);
  m.Out8(b + 0x105, 0);
  m.Out8(b + 0x103, 0x44);
  m.Out8(b + 0x105, 0);
  m.Out8(b + 0x107, 0xAA);
  for (int i = 0; i < 6; ++i) probe.Delay();
  return m.In8(b + 0x107);
}

TEST(GusPorts, ProbeReadsBackOnlyAtTheCardsBase) {
  const std::array<std::optional<std::uint16_t>, 4> cards = {0x200, 0x220, 0x280, std::nullopt};
  for (const auto card : cards) {
    pc::Machine m(pc::MachineConfig{.gus_base = card});
    // In the intro's order, so that a probe at a wrong base can disturb the card before its turn.
    for (std::uint16_t b = 0x200; b <= 0x280; b += 0x10) {
      const std::uint8_t expected = (card && *card == b) ? 0xAA : 0xFF;
      EXPECT_EQ(ProbeAt(m, b), expected)
          << std::hex << "card " << card.value_or(0) << " probe " << b;
    }
  }
}

TEST(GusPorts, AbsentCardAnswersAsTheOpenBus) {
  pc::Machine m(pc::MachineConfig{.gus_base = std::nullopt});
  for (const std::uint16_t offset : {0x000, 0x006, 0x102, 0x103, 0x104, 0x105, 0x107}) {
    EXPECT_EQ(m.In8(0x240 + offset), 0xFF) << std::hex << offset;
  }
  EXPECT_EQ(m.In16(0x344), 0xFFFF);
}

TEST(GusDram, UploadCrossesTheSixtyFourKilobyteBoundary) {
  pc::Machine m;
  Card card(m);
  const std::array<std::uint8_t, 3> bytes = {0x11, 0x22, 0x33};
  card.Upload(0xFFFF, bytes);
  EXPECT_EQ(card.PeekDram(0x0FFFF), 0x11);
  EXPECT_EQ(card.PeekDram(0x10000), 0x22);
  EXPECT_EQ(card.PeekDram(0x10001), 0x33);
  // Where the bytes would land had the high byte been ignored or the address run on by itself.
  EXPECT_EQ(card.PeekDram(0x00000), 0x00);
  EXPECT_EQ(card.PeekDram(0x00001), 0x00);
  EXPECT_EQ(card.PeekDram(0x1FFFF), 0x00);
}

TEST(GusDram, DataPortDoesNotAdvanceTheAddress) {
  pc::Machine m;
  Card card(m);
  card.WriteByte(0x44, 0x0F);
  card.WriteWord(0x43, 0xFFFF);
  m.Out8(0x347, 0x5A);
  m.Out8(0x347, 0xA5);
  EXPECT_EQ(m.In8(0x347), 0xA5);
  EXPECT_EQ(card.PeekDram(0xFFFFF), 0xA5);
  EXPECT_EQ(card.PeekDram(0x00000), 0x00);
  EXPECT_EQ(card.ReadWord(0x43), 0x0000);
  EXPECT_EQ(card.ReadByte(0x44), 0x00);
}

// Word registers split over data low and data high; a byte alone changes only its half.
TEST(GusPorts, RegistersReadBackThroughTheirReadForms) {
  pc::Machine m;
  Card card(m);
  card.SelectVoice(5);
  card.WriteWord(0x09, 0x5550);
  card.WriteByte(0x09, 0x12);
  EXPECT_EQ(card.ReadWord(0x89), 0x1250);

  card.WriteWord(0x01, 0x1234);
  m.Out8(0x343, 0x01);
  m.Out8(0x344, 0xCD);
  EXPECT_EQ(card.ReadWord(0x81), 0x12CD);

  card.WriteAddress(0x02, 0xABCDE);
  EXPECT_EQ(card.ReadWord(0x82), 0xABCDE >> 7);
  EXPECT_EQ(card.ReadWord(0x83), (0xABCDE & 0x7F) << 9);
  card.WriteWord(0x05, 0xFFFF);  // the loop end keeps 4 fraction bits
  EXPECT_EQ(card.ReadWord(0x85), 0xFFE0);

  card.WriteByte(0x0C, 0x1F);
  EXPECT_EQ(card.ReadByte(0x8C), 0x0F);
  card.WriteByte(0x06, 0x3F);
  EXPECT_EQ(card.ReadByte(0x86), 0x3F);

  card.SelectVoice(6);  // registers belong to the selected voice
  EXPECT_NE(card.ReadWord(0x89), 0x1250);

  for (const std::uint8_t reg : {0x41, 0x45, 0x49}) {
    card.WriteByte(reg, 0x21);
    EXPECT_EQ(card.ReadByte(reg), 0x21) << std::hex << int{reg};
  }
  card.WriteByte(0x0E, 0xCE);
  EXPECT_EQ(card.ReadByte(0x8E), 0xCE);
}

}  // namespace
