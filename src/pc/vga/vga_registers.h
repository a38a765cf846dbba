// The VGA's register files as the IBM VGA technical reference names them. Each file holds its raw
// bytes; the accessors are named views of the bits that the card's behaviour depends on.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kAttributePort = 0x3C0;
inline constexpr std::uint16_t kAttributeReadPort = 0x3C1;
inline constexpr std::uint16_t kMiscOutputWritePort = 0x3C2;
inline constexpr std::uint16_t kSequencerIndexPort = 0x3C4;
inline constexpr std::uint16_t kSequencerDataPort = 0x3C5;
inline constexpr std::uint16_t kPelMaskPort = 0x3C6;
inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kFeatureControlReadPort = 0x3CA;
inline constexpr std::uint16_t kMiscOutputReadPort = 0x3CC;
inline constexpr std::uint16_t kGraphicsIndexPort = 0x3CE;
inline constexpr std::uint16_t kGraphicsDataPort = 0x3CF;
inline constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
inline constexpr std::uint16_t kCrtcDataPort = 0x3D5;
inline constexpr std::uint16_t kInputStatus1Port = 0x3DA;

// Input Status #1 (3DAh).
inline constexpr std::uint8_t kStatusDisplayDisabled = 0x01;  // bit 0, Display Enable NOT
inline constexpr std::uint8_t kStatusVerticalRetrace = 0x08;  // bit 3, Vertical Retrace

inline constexpr std::uint64_t kDotClock25MHz = 25'175'000;
inline constexpr std::uint64_t kDotClock28MHz = 28'322'000;

// Miscellaneous Output Register (3C2h write, 3CCh read).
struct MiscOutput {
  std::uint8_t raw = 0;
  // Bit 0, I/O Address Select: the CRTC and status answer at 3Dxh rather than 3Bxh.
  bool color_io() const { return raw & 0x01; }
  // Bits 2-3, Clock Select.
  std::uint64_t dot_clock_hz() const {
    return ((raw >> 2) & 3) == 1 ? kDotClock28MHz : kDotClock25MHz;
  }
};

struct SequencerRegisters {
  static constexpr int kCount = 5;
  std::array<std::uint8_t, kCount> r{};

  // 01h Clocking Mode, bit 0: 8/9 Dot Clocks.
  int dots_per_char() const { return (r[1] & 0x01) ? 8 : 9; }
  // 01h Clocking Mode, bit 5: Screen Off.
  bool screen_off() const { return r[1] & 0x20; }
  // 02h Map Mask.
  std::uint8_t map_mask() const { return r[2] & 0x0F; }
  // 03h Character Map Select: where in plane 2 the font for attribute bit 3 set (map A) or clear
  // (map B) begins. Maps 0-3 lie 16 KB apart, maps 4-7 8 KB above them.
  std::uint32_t character_map_a() const { return MapOffset((r[3] & 0x03) | (r[3] >> 3 & 0x04)); }
  std::uint32_t character_map_b() const {
    return MapOffset((r[3] >> 2 & 0x03) | (r[3] >> 4 & 0x04));
  }
  // 04h Memory Mode, bit 2: Odd/Even (0 routes even addresses to planes 0/2, odd to 1/3).
  bool odd_even_writes() const { return !(r[4] & 0x04); }
  // 04h Memory Mode, bit 3: Chain 4.
  bool chain4() const { return r[4] & 0x08; }

 private:
  static std::uint32_t MapOffset(int map) { return (map & 3) * 0x4000u + (map >> 2) * 0x2000u; }
};

struct GraphicsRegisters {
  static constexpr int kCount = 9;
  std::array<std::uint8_t, kCount> r{};

  // 00h Set/Reset.
  std::uint8_t set_reset() const { return r[0] & 0x0F; }
  // 01h Enable Set/Reset.
  std::uint8_t enable_set_reset() const { return r[1] & 0x0F; }
  // 02h Color Compare.
  std::uint8_t color_compare() const { return r[2] & 0x0F; }
  // 03h Data Rotate, bits 0-2: Rotate Count.
  int rotate_count() const { return r[3] & 0x07; }
  // 03h Data Rotate, bits 3-4: Function Select (0 none, 1 AND, 2 OR, 3 XOR).
  int logical_op() const { return (r[3] >> 3) & 3; }
  // 04h Read Map Select.
  int read_map() const { return r[4] & 0x03; }
  // 05h Graphics Mode, bits 0-1: Write Mode.
  int write_mode() const { return r[5] & 0x03; }
  // 05h Graphics Mode, bit 3: Read Mode.
  int read_mode() const { return (r[5] >> 3) & 1; }
  // 05h Graphics Mode, bit 4: Odd/Even host reads.
  bool odd_even_reads() const { return r[5] & 0x10; }
  // 05h Graphics Mode, bit 6: 256-Color Shift Mode.
  bool shift256() const { return r[5] & 0x40; }
  // 06h Miscellaneous, bits 2-3: Memory Map Select.
  int memory_map() const { return (r[6] >> 2) & 3; }
  // 07h Color Don't Care.
  std::uint8_t color_dont_care() const { return r[7] & 0x0F; }
  // 08h Bit Mask.
  std::uint8_t bit_mask() const { return r[8]; }
};

struct CrtcRegisters {
  static constexpr int kCount = 25;
  std::array<std::uint8_t, kCount> r{};

  // 00h Horizontal Total, in character clocks less five.
  int horizontal_total_chars() const { return r[0x00] + 5; }
  // 01h End Horizontal Display, in character clocks less one.
  int display_end_chars() const { return r[0x01] + 1; }
  // 06h Vertical Total with overflow bits 0 and 5, in lines less two.
  int vertical_total_lines() const { return (r[0x06] | Bit(0x07, 0, 8) | Bit(0x07, 5, 9)) + 2; }
  // 10h Vertical Retrace Start with overflow bits 2 and 7.
  int vertical_retrace_start() const { return r[0x10] | Bit(0x07, 2, 8) | Bit(0x07, 7, 9); }
  // 11h Vertical Retrace End, bits 0-3: the line counter's low four bits where retrace ends.
  int vertical_retrace_end_low4() const { return r[0x11] & 0x0F; }
  // 11h Vertical Retrace End, bit 7: Protect registers 0-7.
  bool protect() const { return r[0x11] & 0x80; }
  // 12h Vertical Display End with overflow bits 1 and 6, in lines less one.
  int display_end_lines() const { return (r[0x12] | Bit(0x07, 1, 8) | Bit(0x07, 6, 9)) + 1; }
  // 09h Maximum Scan Line, bits 0-4.
  int max_scan_line() const { return r[0x09] & 0x1F; }
  // 09h Maximum Scan Line, bit 7: Double Scan.
  bool double_scan() const { return r[0x09] & 0x80; }
  // 0Ah Cursor Start, bits 0-4, and bit 5: Cursor Disable.
  int cursor_start() const { return r[0x0A] & 0x1F; }
  bool cursor_disabled() const { return r[0x0A] & 0x20; }
  // 0Bh Cursor End, bits 0-4, and bits 5-6: Cursor Skew, in character clocks.
  int cursor_end() const { return r[0x0B] & 0x1F; }
  int cursor_skew() const { return (r[0x0B] >> 5) & 3; }
  // 0Eh/0Fh Cursor Location High/Low, compared with the address counter.
  std::uint16_t cursor_location() const {
    return static_cast<std::uint16_t>(r[0x0E] << 8 | r[0x0F]);
  }
  // 0Ch/0Dh Start Address High/Low.
  std::uint16_t start_address() const { return static_cast<std::uint16_t>(r[0x0C] << 8 | r[0x0D]); }
  // 13h Offset: a row advances the address counter by twice this.
  int offset() const { return r[0x13]; }
  // 14h Underline Location, bits 0-4: the character scan line that underlines.
  int underline_location() const { return r[0x14] & 0x1F; }
  // 14h Underline Location, bit 6: Double-Word Mode.
  bool double_word() const { return r[0x14] & 0x40; }
  // 17h Mode Control, bit 5: Address Wrap (word mode puts counter bit 15, not 13, into bit 0).
  bool address_wrap_bit15() const { return r[0x17] & 0x20; }
  // 17h Mode Control, bit 6: Word/Byte Mode (1 byte).
  bool byte_mode() const { return r[0x17] & 0x40; }
  // 18h Line Compare with overflow bit 4 and maximum scan line bit 6.
  int line_compare() const { return r[0x18] | Bit(0x07, 4, 8) | Bit(0x09, 6, 9); }

  // The memory address a character clock fetches from, given the address counter.
  std::uint16_t MemoryAddress(std::uint32_t counter) const {
    if (double_word()) return static_cast<std::uint16_t>(counter << 2);
    if (byte_mode()) return static_cast<std::uint16_t>(counter);
    const std::uint32_t low = (counter >> (address_wrap_bit15() ? 15 : 13)) & 1;
    return static_cast<std::uint16_t>((counter << 1) | low);
  }

 private:
  int Bit(int reg, int bit, int to) const { return ((r[reg] >> bit) & 1) << to; }
};

struct AttributeRegisters {
  static constexpr int kCount = 21;
  std::array<std::uint8_t, kCount> r{};

  // 00h-0Fh Palette.
  std::uint8_t palette(int i) const { return r[i] & 0x3F; }
  // 10h Attribute Mode Control, bit 0: Graphics/Alphanumeric.
  bool graphics() const { return r[0x10] & 0x01; }
  // 10h Attribute Mode Control, bit 2: Line Graphics Enable (the 9th dot of C0h-DFh repeats the
  // 8th).
  bool line_graphics() const { return r[0x10] & 0x04; }
  // 10h Attribute Mode Control, bit 3: Blink Enable (attribute bit 7 blinks rather than
  // brightening the background).
  bool blink_enabled() const { return r[0x10] & 0x08; }
  // 10h Attribute Mode Control, bit 5: Pixel Panning Mode (no panning from the line compare on).
  bool split_unpanned() const { return r[0x10] & 0x20; }
  // 10h Attribute Mode Control, bit 6: 8-bit Color.
  bool eight_bit_color() const { return r[0x10] & 0x40; }
  // 10h Attribute Mode Control, bit 7: P5, P4 Select (colour select bits 1-0 replace palette
  // bits 5-4).
  bool color_select_54() const { return r[0x10] & 0x80; }
  // 14h Color Select: bits 3-2 give DAC index bits 7-6, bits 1-0 bits 5-4 when selected.
  std::uint8_t color_select() const { return r[0x14] & 0x0F; }
  // The DAC index a 4-bit colour becomes in the 16-colour and text modes.
  std::uint8_t DacIndexOf(int colour) const {
    const int low =
        color_select_54() ? (palette(colour) & 0x0F) | (color_select() & 3) << 4 : palette(colour);
    return static_cast<std::uint8_t>(low | (color_select() >> 2) << 6);
  }
  // 11h Overscan Color.
  std::uint8_t overscan() const { return r[0x11]; }
  // 13h Horizontal Pel Panning.
  std::uint8_t pel_panning() const { return r[0x13] & 0x0F; }
};

}  // namespace pc
