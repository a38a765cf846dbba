#include "pc/vga/video_bios.h"

#include "pc/machine.h"
#include "pc/vga/character_rom.h"
#include "pc/vga/mode_tables.h"
#include "pc/vga/vga.h"

namespace pc {

// The BIOS reaches the card through one of these: the machine's bus when a program calls it,
// the card directly at power-on, before the clock has started.
class PortAccess {
 public:
  virtual ~PortAccess() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

namespace {

class BusPorts : public PortAccess {
 public:
  explicit BusPorts(Machine& machine) : machine_(machine) {}
  std::uint8_t In(std::uint16_t port) override { return machine_.In8(port); }
  void Out(std::uint16_t port, std::uint8_t value) override { machine_.Out8(port, value); }

 private:
  Machine& machine_;
};

class CardPorts : public PortAccess {
 public:
  explicit CardPorts(Vga& vga) : vga_(vga) {}
  std::uint8_t In(std::uint16_t port) override { return vga_.In8(port); }
  void Out(std::uint16_t port, std::uint8_t value) override { vga_.Out8(port, value); }

 private:
  Vga& vga_;
};

void WriteIndexed(PortAccess& ports, std::uint16_t index_port, std::uint8_t index,
                  std::uint8_t value) {
  ports.Out(index_port, index);
  ports.Out(static_cast<std::uint16_t>(index_port + 1), value);
}

void LoadRegisters(const ModeTable& t, PortAccess& ports) {
  // The sequencer is held in reset while the clock is switched.
  WriteIndexed(ports, kSequencerIndexPort, 0x00, 0x01);
  ports.Out(kMiscOutputWritePort, t.misc_output);
  for (std::uint8_t i = 1; i < SequencerRegisters::kCount; ++i) {
    WriteIndexed(ports, kSequencerIndexPort, i, t.sequencer[i]);
  }
  WriteIndexed(ports, kSequencerIndexPort, 0x00, t.sequencer[0]);

  WriteIndexed(ports, kCrtcIndexPort, 0x11, t.crtc[0x11] & 0x7F);  // unprotect 00h-07h
  for (std::uint8_t i = 0; i < CrtcRegisters::kCount; ++i) {
    WriteIndexed(ports, kCrtcIndexPort, i, t.crtc[i]);
  }

  ports.In(kInputStatus1Port);  // attribute flip-flop to the index
  for (std::uint8_t i = 0; i < AttributeRegisters::kCount; ++i) {
    ports.Out(kAttributePort, i);
    ports.Out(kAttributePort, t.attribute[i]);
  }
  for (std::uint8_t i = 0; i < GraphicsRegisters::kCount; ++i) {
    WriteIndexed(ports, kGraphicsIndexPort, i, t.graphics[i]);
  }

  ports.Out(kPelMaskPort, 0xFF);
  ports.Out(kDacWriteIndexPort, 0);
  for (int i = 0; i < 768; ++i) {
    ports.Out(kDacDataPort, i < static_cast<int>(t.palette.size()) ? t.palette[i] : 0);
  }

  ports.In(kInputStatus1Port);
  ports.Out(kAttributePort, 0x20);  // palette address source: the picture back on
}

constexpr std::uint8_t kKeptMemory = 0x80;   // kVideoControl
constexpr std::uint8_t kCgaBlink = 0x20;     // kCgaModeSelect
constexpr std::uint8_t kBlinkEnable = 0x08;  // attribute mode control (10h)
constexpr std::uint16_t kCgaUnderlineCursor = 0x0607;

}  // namespace

// What the power-on self test leaves for the video BIOS on a VGA with its analog colour display:
// 256 KB of video memory and the cursor emulated; the switches an EGA has on an enhanced colour
// display (1001b) and its feature connector's inputs, which read as ones with nothing plugged in;
// 400-line text modes with display switching; and, in the display combination table, the entry
// of a colour VGA alone (00h, 08h).
void VideoBios::PowerOn() {
  machine_.cpu().Register(kInt10Entry, [this](Regs& r) { Int10(r); });
  machine_.cpu().SetVector(0x10, kInt10Entry);
  Memory& mem = machine_.memory();
  mem.Write8(kVideoControl, 0x60);
  mem.Write8(kSwitches, 0xF9);
  mem.Write8(kVgaFlags, 0x51);
  mem.Write8(kDccIndex, 0x0B);
  CardPorts card(machine_.vga());
  SetMode(Mode03Table(), true, card);
}

void VideoBios::SetMode(const ModeTable& table, bool clear_memory, PortAccess& ports) {
  LoadRegisters(table, ports);
  if (clear_memory) {
    // Graphics clears all four planes; text fills every cell with a blank in light grey (plane 0
    // the character 20h, plane 1 the attribute 07h).
    machine_.vga().FillPlanes(table.mode == 0x03 ? 0x0720 : 0);
  }
  if (table.mode == 0x03) LoadCharacterSet(table, ports);
  RecordMode(table, clear_memory);
  ResetTextState(table);
}

void VideoBios::RecordMode(const ModeTable& table, bool clear_memory) {
  Memory& mem = machine_.memory();
  mem.Write8(Bios::kVideoMode, table.mode);
  mem.Write16(TextScreen::kColumns, table.text_columns);
  mem.Write16(0x463, kCrtcIndexPort);
  mem.Write8(TextScreen::kLastRow, 24);
  if (table.cga_mode_select) mem.Write8(kCgaModeSelect, *table.cga_mode_select);
  if (table.cga_palette) mem.Write8(kCgaPalette, *table.cga_palette);
  const std::uint8_t control = mem.Read8(kVideoControl);
  mem.Write8(kVideoControl, static_cast<std::uint8_t>((control & ~kKeptMemory) |
                                                      (clear_memory ? 0 : kKeptMemory)));
}

// The character generator lives in plane 2, 32 bytes a character, of which a 16-line font uses
// the first 16. The planes are opened to the host one at a time for the copy (sequential
// addressing, plane 2 alone, the window at A0000h) and put back as the mode has them.
void VideoBios::LoadCharacterSet(const ModeTable& table, PortAccess& ports) {
  WriteIndexed(ports, kSequencerIndexPort, 0x02, 0x04);
  WriteIndexed(ports, kSequencerIndexPort, 0x04, 0x07);
  WriteIndexed(ports, kGraphicsIndexPort, 0x04, 0x02);
  WriteIndexed(ports, kGraphicsIndexPort, 0x05, 0x00);
  WriteIndexed(ports, kGraphicsIndexPort, 0x06, 0x04);
  const std::span<const std::uint8_t> font = Cp437Font8x16();
  Vga& vga = machine_.vga();
  for (std::uint32_t code = 0; code < 256; ++code) {
    for (std::uint32_t line = 0; line < 32; ++line) {
      vga.Write8(code * 32 + line, line < kGlyphLines ? font[code * kGlyphLines + line] : 0);
    }
  }
  WriteIndexed(ports, kSequencerIndexPort, 0x02, table.sequencer[2]);
  WriteIndexed(ports, kSequencerIndexPort, 0x04, table.sequencer[4]);
  for (std::uint8_t i : {0x04, 0x05, 0x06}) {
    WriteIndexed(ports, kGraphicsIndexPort, i, table.graphics[i]);
  }
}

// A mode set shows page 0 with every page's cursor at the top left, in the mode's own shape. While
// the BIOS emulates the cursor it keeps a text mode's shape in the data area as a CGA program
// would read it, the underline of the CGA's 8-line cell; the CRTC has the mode's own.
void VideoBios::ResetTextState(const ModeTable& table) {
  Memory& mem = machine_.memory();
  mem.Write16(TextScreen::kPageStart, 0);
  mem.Write8(TextScreen::kActivePage, 0);
  mem.Write16(TextScreen::kPageBytes, table.mode == 0x03 ? 0x1000 : 0);
  mem.Write16(TextScreen::kCharacterHeight, table.mode == 0x03 ? kGlyphLines : 8);
  for (int page = 0; page < 8; ++page) mem.Write16(TextScreen::kCursorPositions + 2 * page, 0);
  const bool emulated = table.mode == 0x03 && !(mem.Read8(kVideoControl) & kNoCursorEmulation);
  mem.Write16(TextScreen::kCursorType,
              emulated ? kCgaUnderlineCursor
                       : static_cast<std::uint16_t>(table.crtc[0x0A] << 8 | table.crtc[0x0B]));
}

void VideoBios::Int10(Regs& regs) {
  switch (regs.ah()) {
    case 0x00: {  // set video mode; AL bit 7 keeps memory
      const std::uint8_t mode = regs.al() & 0x7F;
      const bool clear = !(regs.al() & 0x80);
      BusPorts bus(machine_);
      if (mode == 0x13) SetMode(Mode13Table(), clear, bus);
      if (mode == 0x03) SetMode(Mode03Table(), clear, bus);
      break;
    }
    case 0x0F:  // get video mode, bit 7 set if the mode set kept memory
      regs.set_al(machine_.memory().Read8(Bios::kVideoMode) |
                  (machine_.memory().Read8(kVideoControl) & kKeptMemory));
      regs.set_ah(static_cast<std::uint8_t>(machine_.memory().Read16(0x44A)));
      regs.set_bh(0);
      break;
    case 0x10:
      PaletteService(regs);
      break;
    case 0x12:
      AlternateSelect(regs);
      break;
    case 0x1A:  // display combination: a VGA with a colour display
      if (regs.al() == 0x00) {
        regs.set_al(0x1A);
        regs.bx = 0x0008;
      }
      break;
    default:
      text_.Serve(regs);
      break;
  }
}

void VideoBios::PaletteService(Regs& regs) {
  Machine& m = machine_;
  Memory& mem = m.memory();
  switch (regs.al()) {
    case 0x03:
      BlinkControl(regs);
      break;
    case 0x10:  // set one register: BX, red DH, green CH, blue CL
      m.Out8(kDacWriteIndexPort, regs.bl());
      m.Out8(kDacDataPort, regs.dh());
      m.Out8(kDacDataPort, regs.ch());
      m.Out8(kDacDataPort, regs.cl());
      break;
    case 0x12:  // set a block: first BX, count CX, from ES:DX
      m.Out8(kDacWriteIndexPort, regs.bl());
      for (std::uint32_t i = 0; i < 3u * regs.cx; ++i) {
        m.Out8(kDacDataPort, mem.Read8(regs.es_dx() + static_cast<std::uint16_t>(i)));
      }
      break;
    case 0x15:  // read one register
      m.Out8(kDacReadIndexPort, regs.bl());
      Regs::SetHi(regs.dx, m.In8(kDacDataPort));
      Regs::SetHi(regs.cx, m.In8(kDacDataPort));
      Regs::SetLo(regs.cx, m.In8(kDacDataPort));
      break;
    case 0x17:  // read a block: first BX, count CX, into ES:DX
      m.Out8(kDacReadIndexPort, regs.bl());
      for (std::uint32_t i = 0; i < 3u * regs.cx; ++i) {
        mem.Write8(regs.es_dx() + static_cast<std::uint16_t>(i), m.In8(kDacDataPort));
      }
      break;
    default:
      break;
  }
}

// Attribute bit 7 as blink (BL 1) or as the background's intensity (BL 0): the attribute mode
// control register's bit 3, read, changed and written back with the picture left on; the CGA
// mode value in the BIOS data area follows, where programs written for the CGA look for it.
void VideoBios::BlinkControl(Regs& regs) {
  if (regs.bl() > 1) return;
  const bool blink = regs.bl() == 1;
  Machine& m = machine_;
  m.In8(kInputStatus1Port);             // the flip-flop to the index
  m.Out8(kAttributePort, 0x20 | 0x10);  // mode control, the palette address source kept on
  const std::uint8_t mode_control = m.In8(kAttributeReadPort);
  m.Out8(kAttributePort, static_cast<std::uint8_t>(blink ? mode_control | kBlinkEnable
                                                         : mode_control & ~kBlinkEnable));
  const std::uint8_t cga = m.memory().Read8(kCgaModeSelect);
  m.memory().Write8(kCgaModeSelect,
                    static_cast<std::uint8_t>(blink ? cga | kCgaBlink : cga & ~kCgaBlink));
}

void VideoBios::AlternateSelect(Regs& regs) {
  switch (regs.bl()) {
    case 0x34:
      CursorEmulation(regs);
      break;
    case 0x36:
      RefreshControl(regs);
      break;
    default:
      break;
  }
}

// AL 0 turns cursor emulation on, 1 off; the shapes set from then on follow it.
void VideoBios::CursorEmulation(Regs& regs) {
  if (regs.al() > 1) return;
  Memory& mem = machine_.memory();
  const std::uint8_t control = mem.Read8(kVideoControl);
  mem.Write8(kVideoControl,
             static_cast<std::uint8_t>(regs.al() == 1 ? control | kNoCursorEmulation
                                                      : control & ~kNoCursorEmulation));
  regs.set_al(0x12);
}

// Video refresh control: the sequencer's screen-off bit, read, changed and written back.
void VideoBios::RefreshControl(Regs& regs) {
  Machine& m = machine_;
  m.Out8(kSequencerIndexPort, 0x01);
  const std::uint8_t clocking = m.In8(kSequencerDataPort);
  const bool off = regs.al() == 0x01;
  m.Out8(kSequencerDataPort, static_cast<std::uint8_t>(off ? clocking | 0x20 : clocking & ~0x20));
  regs.set_al(0x12);
}

}  // namespace pc
