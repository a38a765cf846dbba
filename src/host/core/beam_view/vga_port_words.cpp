/*
 * Keeps a copy of the VGA's registers in step with the port traffic and describes each access from
 * that copy. Follow splits a word into two byte accesses and passes them to Write or Read, which
 * update the indexes, the attribute flip-flop and the DAC's counters. The meaning methods then
 * read the registers just stored, so a value spread over several registers is told whole. State
 * changes do not depend on text being asked for. Accesses must come in bus order, because what a
 * data port means rests on the index written before it.
 */
#include "host/core/beam_view/vga_port_words.h"

#include "host/core/beam_view/vga_register_names.h"
#include "host/core/beam_view/words.h"
#include "pc/vga/vga_registers.h"

namespace host {

namespace {

using words::Byte;
using words::Dec;
using words::kRead;
using words::kWrite;

constexpr const char* kComponents[3] = {"red", "green", "blue"};

std::string Named(VgaFile file, int index) {
  return std::string(VgaFileName(file)) + " " + Byte(static_cast<unsigned>(index)) + " " +
         VgaRegisterName(file, index);
}

// Shows the byte as it was written but names the register it really selects. The sequencer keeps
// three index bits, so a written 0Ah appears as 0Ah with the name of register 02h.
std::string IndexText(VgaFile file, std::uint8_t value, int index) {
  return std::string(VgaFileName(file)) + " index" + kWrite + Byte(value) + " (" +
         VgaRegisterName(file, index) + ")";
}

// Registers without a meaning give an empty string, which must not leave a bare pair of brackets
// in the text.
std::string InParentheses(const std::string& meaning) {
  return meaning.empty() ? "" : " (" + meaning + ")";
}

// Bits 2 and 3 select the dot clock: 63h gives 0, the 25.175 MHz clock, and 67h gives 1, the
// 28.322 MHz one. Both remaining values are told as external.
std::string MiscMeaning(pc::MiscOutput misc) {
  const int clock = (misc.raw >> 2) & 3;
  const char* dot_clock = clock == 0 ? "25.175 MHz" : clock == 1 ? "28.322 MHz" : "external";
  return std::string(dot_clock) + " dot clock, CRTC at " + (misc.color_io() ? "3D4h" : "3B4h");
}

// The two bits are independent, so retrace is named first and a disabled display is added to it.
std::string StatusMeaning(std::uint8_t value) {
  const bool retrace = value & pc::kStatusVerticalRetrace;
  const bool disabled = value & pc::kStatusDisplayDisabled;
  if (retrace) return disabled ? "vertical retrace, display disabled" : "vertical retrace";
  return disabled ? "display disabled" : "display enabled";
}

}  // namespace

AccessGroup VgaPortWords::Follow(const PortAccess& a, std::string* text) {
  const auto low = static_cast<std::uint8_t>(a.value);
  // Any width other than 16 is taken as one byte access, and the upper half of the value is
  // dropped.
  if (a.width != 16) return a.is_read() ? Read(a.port, low, text) : Write(a.port, low, text);

  // The high byte goes to the next port up. A write of 0F02h to the sequencer's index port thus
  // selects register 02h and then stores 0Fh in it.
  const auto high = static_cast<std::uint8_t>(a.value >> 8);
  const auto next = static_cast<std::uint16_t>(a.port + 1);
  std::string first, second;
  std::string* first_text = text ? &first : nullptr;
  std::string* second_text = text ? &second : nullptr;
  // The low byte must go first, since it may set the index that the high byte's data port relies
  // on. The group returned is also that of the low byte.
  const AccessGroup group =
      a.is_read() ? Read(a.port, low, first_text) : Write(a.port, low, first_text);
  if (a.is_read()) {
    Read(next, high, second_text);
  } else {
    Write(next, high, second_text);
  }
  if (!text) return group;
  // Index and data in one word: the register's name says which index went first.
  const bool index_pair = a.port == pc::kSequencerIndexPort || a.port == pc::kGraphicsIndexPort ||
                          a.port == pc::kCrtcIndexPort;
  *text = index_pair && !a.is_read() ? second : first + "; " + second;
  return group;
}

// Each case stores the value before it builds any text, because the meaning methods take no value
// for these registers and read s_ instead. Turning the order round would describe the old
// contents.
AccessGroup VgaPortWords::Write(std::uint16_t port, std::uint8_t value, std::string* text) {
  switch (port) {
    case pc::kAttributePort:
      WriteAttribute(value, text);
      return AccessGroup::kAttribute;
    case pc::kMiscOutputWritePort:
      s_.misc.raw = value;
      if (text)
        *text =
            "Misc output" + std::string(kWrite) + Byte(value) + " (" + MiscMeaning(s_.misc) + ")";
      return AccessGroup::kOther;
    case pc::kSequencerIndexPort:
      // Only the bits the card keeps go into the index, so later data accesses use the register it
      // really selected.
      s_.seq_index = value & 0x07;
      if (text) *text = IndexText(VgaFile::kSequencer, value, s_.seq_index);
      return AccessGroup::kSequencer;
    case pc::kSequencerDataPort:
      // The masked index can still lie past the last register held here. Such a write is described
      // but stored nowhere, which keeps the array access in range.
      if (s_.seq_index < pc::SequencerRegisters::kCount) s_.seq.r[s_.seq_index] = value;
      if (text) {
        *text = Named(VgaFile::kSequencer, s_.seq_index) + kWrite + Byte(value) +
                InParentheses(SequencerMeaning(s_.seq_index));
      }
      return AccessGroup::kSequencer;
    case pc::kPelMaskPort:
      s_.dac.pel_mask = value;
      if (text) *text = "PEL mask" + std::string(kWrite) + Byte(value);
      return AccessGroup::kDac;
    case pc::kDacReadIndexPort:
      s_.dac.read_index = value;
      // Reads and writes share one component counter. Setting either index restarts it at red, so
      // a triple left half done is dropped and the next data byte is a first component again.
      s_.dac.component = 0;
      s_.dac.reading = true;
      if (text) *text = "DAC read index" + std::string(kWrite) + Dec(value);
      return AccessGroup::kDac;
    case pc::kDacWriteIndexPort:
      s_.dac.write_index = value;
      s_.dac.component = 0;
      s_.dac.reading = false;
      if (text) *text = "DAC write index" + std::string(kWrite) + Dec(value);
      return AccessGroup::kDac;
    case pc::kDacDataPort:
      WriteDacData(value, text);
      return AccessGroup::kDac;
    case pc::kGraphicsIndexPort:
      s_.gc_index = value & 0x0F;
      if (text) *text = IndexText(VgaFile::kGraphics, value, s_.gc_index);
      return AccessGroup::kGraphics;
    case pc::kGraphicsDataPort:
      // Four index bits reach 0Fh, beyond the registers held, so the bound is checked here as
      // well.
      if (s_.gc_index < pc::GraphicsRegisters::kCount) s_.gc.r[s_.gc_index] = value;
      if (text) {
        *text = Named(VgaFile::kGraphics, s_.gc_index) + kWrite + Byte(value) +
                InParentheses(GraphicsMeaning(s_.gc_index));
      }
      return AccessGroup::kGraphics;
    case pc::kCrtcIndexPort:
      s_.crtc_index = value & 0x1F;
      if (text) *text = IndexText(VgaFile::kCrtc, value, s_.crtc_index);
      return AccessGroup::kCrtc;
    case pc::kCrtcDataPort:
      WriteCrtc(value, text);
      return AccessGroup::kCrtc;
    // On a write this port is feature control, not input status 1. It does not touch the attribute
    // flip-flop, and no copy of the value is kept.
    case pc::kInputStatus1Port:
      if (text) *text = "Feature control" + std::string(kWrite) + Byte(value);
      return AccessGroup::kOther;
    default:
      if (text) *text = "VGA port " + words::Hex(port, 3) + kWrite + Byte(value) + " (not decoded)";
      return AccessGroup::kOther;
  }
}

AccessGroup VgaPortWords::Read(std::uint16_t port, std::uint8_t value, std::string* text) {
  // For reads that change nothing on the card. The value told is the one seen on the bus; it is
  // never written back into s_.
  const auto reads = [&](const std::string& what) {
    if (text) *text = what + kRead + Byte(value);
  };
  switch (port) {
    case pc::kInputStatus1Port: {
      // Noted before the reset below, so that the text mentions the flip-flop only when this read
      // really moved it.
      const bool was_data = !s_.attribute_wants_index;
      s_.attribute_wants_index = true;
      if (text) {
        *text = "Input status 1" + std::string(kRead) + Byte(value) + " (" + StatusMeaning(value) +
                ")" + (was_data ? "; the attribute flip-flop goes back to the index" : "");
      }
      return AccessGroup::kInputStatus;
    }
    case pc::kMiscOutputWritePort:  // read: input status 0
      reads("Input status 0");
      return AccessGroup::kInputStatus;
    case pc::kAttributePort:
      reads("Attribute index");
      return AccessGroup::kAttribute;
    case pc::kAttributeReadPort:
      // The stored index also carries the picture bit (20h), which has to be masked off to get the
      // register number.
      reads(Named(VgaFile::kAttribute, s_.attribute_index & 0x1F));
      return AccessGroup::kAttribute;
    case pc::kSequencerIndexPort:
      reads("Sequencer index");
      return AccessGroup::kSequencer;
    case pc::kSequencerDataPort:
      reads(Named(VgaFile::kSequencer, s_.seq_index));
      return AccessGroup::kSequencer;
    case pc::kPelMaskPort:
      reads("PEL mask");
      return AccessGroup::kDac;
    case pc::kDacReadIndexPort:
      reads("DAC state");
      return AccessGroup::kDac;
    case pc::kDacWriteIndexPort:
      if (text) *text = "DAC write index" + std::string(kRead) + Dec(value);
      return AccessGroup::kDac;
    case pc::kDacDataPort:
      // Unlike the other DAC reads, this one moves the component counter and so must be followed
      // even without text.
      ReadDacData(value, text);
      return AccessGroup::kDac;
    case pc::kFeatureControlReadPort:
      reads("Feature control");
      return AccessGroup::kOther;
    case pc::kMiscOutputReadPort:
      reads("Misc output");
      return AccessGroup::kOther;
    case pc::kGraphicsIndexPort:
      reads("Graphics index");
      return AccessGroup::kGraphics;
    case pc::kGraphicsDataPort:
      reads(Named(VgaFile::kGraphics, s_.gc_index));
      return AccessGroup::kGraphics;
    case pc::kCrtcIndexPort:
      reads("CRTC index");
      return AccessGroup::kCrtc;
    case pc::kCrtcDataPort:
      reads(Named(VgaFile::kCrtc, s_.crtc_index));
      return AccessGroup::kCrtc;
    default:
      reads("VGA port " + words::Hex(port, 3));
      return AccessGroup::kOther;
  }
}

// One port for index and data: the flip-flop says which this write is.
void VgaPortWords::WriteAttribute(std::uint8_t value, std::string* text) {
  // A write taken the wrong way round would swap index and data for all that follow, until a read
  // of input status 1 sets the flip-flop to the index again.
  if (s_.attribute_wants_index) {
    // Six bits are kept: the low five are the register and 20h switches the picture on. Writing
    // 20h selects register 00h with the picture on, and 00h selects the same one with only the
    // border shown.
    s_.attribute_index = value & 0x3F;
    if (text) {
      *text = IndexText(VgaFile::kAttribute, value, value & 0x1F) +
              (value & 0x20 ? ", picture on" : ", picture off: the border only");
    }
  } else {
    const int i = s_.attribute_index & 0x1F;
    // Five index bits reach past the last register held. A write there stores nothing but still
    // turns the flip-flop below.
    if (i < pc::AttributeRegisters::kCount) s_.attr.r[static_cast<std::size_t>(i)] = value;
    if (text) *text = Named(VgaFile::kAttribute, i) + kWrite + AttributeValue(i, value);
  }
  s_.attribute_wants_index = !s_.attribute_wants_index;
}

// Registers 00h-07h keep their values while the protect bit is set, but for the overflow's line
// compare bit.
void VgaPortWords::WriteCrtc(std::uint8_t value, std::string* text) {
  const int i = s_.crtc_index;
  std::string note;
  if (i < pc::CrtcRegisters::kCount) {
    // With protection on and 0Fh in register 07h, writing FFh gives 1Fh: bit 10h comes from the
    // new value and the rest from the old. Registers 00h to 06h keep everything. Register 11h,
    // which carries the protect bit, lies outside the range and can always be written to lift it.
    if (s_.crtc.protect() && i <= 0x07) {
      if (i == 0x07) {
        s_.crtc.r[0x07] = static_cast<std::uint8_t>((s_.crtc.r[0x07] & ~0x10) | (value & 0x10));
        note = "protected: only the line compare bit is taken, line compare now " +
               Dec(s_.crtc.line_compare());
      } else {
        note = "ignored: registers 00h-07h are protected";
      }
    } else {
      s_.crtc.r[static_cast<std::size_t>(i)] = value;
      // Asked for only after the store, since CrtcMeaning works from the registers.
      if (text) note = CrtcMeaning(i);
    }
  }
  if (text) *text = Named(VgaFile::kCrtc, i) + kWrite + Byte(value) + InParentheses(note);
}

// An entry changes when its third component arrives, all three at once.
void VgaPortWords::WriteDacData(std::uint8_t value, std::string* text) {
  pc::DacState& d = s_.dac;
  const int entry = d.write_index;
  const int component = d.component;
  // The DAC holds six bits a component, so the top two are dropped. With the write index at 5, the
  // bytes 63, 0, 0 wait in pending until the third sets entry 5 to pure red and moves the index to
  // 6.
  d.pending[static_cast<std::size_t>(component)] = value & 0x3F;
  if (++d.component == 3) {
    d.component = 0;
    // Until this point the entry keeps its old colour, so a triple broken off early never shows in
    // the state.
    d.entries[d.write_index] = d.pending;
    ++d.write_index;
  }
  if (!text) return;
  *text = "DAC data" + std::string(kWrite) + Byte(value) + " (entry " + Dec(entry) + " " +
          kComponents[component];
  // The locals were taken before the counters moved on, so 2 means this byte completed the entry,
  // and entry still names that one and not the next.
  if (component == 2) {
    const auto& e = d.entries[static_cast<std::size_t>(entry)];
    *text += "; entry " + Dec(entry) + " now " + Dec(e[0]) + ", " + Dec(e[1]) + ", " + Dec(e[2]);
  }
  *text += ")";
}

// Moves the read index on after three reads, as the card does. The byte read is only told: the
// entries in s_ change through writes alone.
void VgaPortWords::ReadDacData(std::uint8_t value, std::string* text) {
  pc::DacState& d = s_.dac;
  const int entry = d.read_index;
  const int component = d.component;
  if (++d.component == 3) {
    d.component = 0;
    ++d.read_index;
  }
  if (text) {
    *text = "DAC data" + std::string(kRead) + Byte(value) + " (entry " + Dec(entry) + " " +
            kComponents[component] + ")";
  }
}

// Tells what the timing is now, not what one byte holds, since many CRTC values have their high
// bits in 07h and 09h. While a program rewrites several registers, the numbers mix new parts with
// old ones.
std::string VgaPortWords::CrtcMeaning(int index) const {
  const pc::CrtcRegisters& c = s_.crtc;
  switch (index) {
    case 0x00:
      return "lines of " + Dec(c.horizontal_total_chars()) + " character clocks";
    case 0x01:
      return Dec(c.display_end_chars()) + " character clocks displayed";
    case 0x06:
      return Dec(c.vertical_total_lines()) + " lines a frame";
    case 0x07:
      // This register holds high bits of all four values, so one write can move each of them.
      return Dec(c.vertical_total_lines()) + " lines a frame, " + Dec(c.display_end_lines()) +
             " displayed, retrace from line " + Dec(c.vertical_retrace_start()) +
             ", line compare " + Dec(c.line_compare());
    case 0x09:
      // The register holds one less than the height: 0 is a row of one scan line, 15 a row of 16.
      return "rows of " + Dec(c.max_scan_line() + 1) + " scan lines" +
             (c.double_scan() ? ", each doubled" : "") + ", line compare " + Dec(c.line_compare());
    case 0x0C:
    case 0x0D:
      // Either half gives the whole address. Between the two writes of a pair it is made of one
      // new and one old byte.
      return "start address now " + words::Word(c.start_address());
    case 0x0E:
    case 0x0F:
      return "cursor at " + words::Word(static_cast<unsigned>(c.r[0x0E] << 8 | c.r[0x0F]));
    case 0x10:
      return "retrace from line " + Dec(c.vertical_retrace_start());
    case 0x11:
      return "retrace ends as the line counter's low bits reach " +
             Dec(c.vertical_retrace_end_low4()) +
             (c.protect() ? "; registers 00h-07h protected" : "");
    case 0x12:
      return Dec(c.display_end_lines()) + " lines displayed";
    case 0x13:
      // The register counts in steps of two addresses: an offset of 40 moves the counter on by 80.
      return "a row moves the address counter on by " + Dec(2 * c.offset());
    case 0x14:
      return c.double_word() ? "double-word addressing" : "";
    case 0x17:
      return c.byte_mode() ? "byte addressing" : "word addressing";
    case 0x18:
      return "line compare now " + Dec(c.line_compare());
    default:
      return "";
  }
}

std::string VgaPortWords::SequencerMeaning(int index) const {
  const pc::SequencerRegisters& q = s_.seq;
  switch (index) {
    case 0x00:
      // Both reset bits must be set for the sequencer to run; 01h or 02h alone still holds it.
      return (q.r[0] & 0x03) == 0x03 ? "running" : "held in reset";
    case 0x01:
      return std::string(q.dots_per_char() == 8 ? "8" : "9") + "-dot characters, screen " +
             (q.screen_off() ? "off" : "on");
    case 0x02:
      return "planes " + words::BitList(q.map_mask(), 4);
    case 0x04:
      return std::string(q.chain4() ? "chain 4" : "unchained") +
             (q.odd_even_writes() ? ", odd/even" : "");
    default:
      return "";
  }
}

std::string VgaPortWords::GraphicsMeaning(int index) const {
  const pc::GraphicsRegisters& g = s_.gc;
  static constexpr const char* kFunctions[4] = {"none", "AND", "OR", "XOR"};
  static constexpr const char* kMaps[4] = {"A0000h, 128 KB", "A0000h, 64 KB", "B0000h, 32 KB",
                                           "B8000h, 32 KB"};
  switch (index) {
    case 0x03:
      // The operation indexes a table of four names, so it must stay within 0 to 3; the same holds
      // for the memory map below.
      return "rotate " + Dec(g.rotate_count()) + ", function " + kFunctions[g.logical_op()];
    case 0x04:
      return "plane " + Dec(g.read_map());
    case 0x05:
      return "write mode " + Dec(g.write_mode()) + ", read mode " + Dec(g.read_mode()) +
             (g.shift256() ? ", 256-colour shift" : "") + (g.odd_even_reads() ? ", odd/even" : "");
    case 0x06:
      return std::string(g.r[6] & 1 ? "graphics" : "text") + ", memory at " + kMaps[g.memory_map()];
    default:
      return "";
  }
}

// Called after WriteAttribute has stored the value, so the mode register's case can read its flags
// from s_.
std::string VgaPortWords::AttributeValue(int index, std::uint8_t value) const {
  switch (index) {
    case 0x10: {
      const pc::AttributeRegisters& a = s_.attr;
      return Byte(value) + " (" + (a.graphics() ? "graphics" : "text") +
             (a.eight_bit_color() ? ", 8-bit colour" : "") +
             (a.split_unpanned() ? ", no panning below the split" : "") + ")";
    }
    case 0x11:
      return Byte(value) + " (border colour " + Dec(value) + ")";
    case 0x13: {
      // What a panning value means depends on the mode set in register 10h. If the mode changes
      // later, text already given is not corrected.
      const bool pixels256 = s_.attr.graphics() && s_.attr.eight_bit_color();
      // 256-colour mode pans by half pixels: 2, 4 and 6 move the picture 1 to 3 pixels.
      const int pixels = (value & 7) >> 1;
      if (!pixels256) return Dec(value);
      // The lowest bit is lost in the halving: 1 gives no movement, while 4 and 5 both give 2
      // pixels.
      if (pixels == 0) return Dec(value) + " (no panning in 256-colour mode)";
      return Dec(value) + " (the picture moves " + Dec(pixels) +
             (pixels == 1 ? " pixel" : " pixels") + " left in 256-colour mode)";
    }
    default:
      return Byte(value);
  }
}

}  // namespace host
