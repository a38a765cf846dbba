// The VGA card: its register files behind the I/O ports, the 256 KB of video memory behind the
// A0000h window, and the beam, which walks the raster line by line on the machine's clock and
// draws each displayed line as the card stands when the beam reaches it.
#pragma once

#include <cstdint>
#include <span>

#include "pc/clock.h"
#include "pc/io_bus.h"
#include "pc/memory.h"
#include "pc/vga/beam_history.h"
#include "pc/vga/beam_timing.h"
#include "pc/vga/scanline_renderer.h"
#include "pc/vga/vga_dac.h"
#include "pc/vga/vga_memory.h"
#include "pc/vga/vga_registers.h"
#include "pc/vga/vga_state.h"

namespace pc {

// What the display showed in one frame, for the host's frame log.
struct FrameRecord {
  std::uint64_t number = 0;  // 0 is the first frame after power-on
  Nanos time = 0;            // when the frame's last displayed line was drawn
  // The frame's own size in pixels, as the mode stood when the frame began (the other fields are
  // as it ended): 320 x 400 in the graphics modes; in text mode the displayed characters times
  // their width, 720 x 400 for 80 of 9 dots, 640 x 400 for 80 of 8.
  int width = 320;
  int height = 400;
  bool graphics = false;  // false: a text mode
  bool chain4 = false;
  std::uint16_t start_address = 0;
  std::uint8_t pel_panning = 0;
  std::uint16_t line_compare = 0;
  std::uint8_t max_scan_line = 0;
  bool screen_off = false;
};

class FrameSink {
 public:
  static constexpr int kWidth = 320;      // a graphics frame
  static constexpr int kTextWidth = 720;  // the widest text frame, 80 characters of 9 dots
  static constexpr int kHeight = 400;     // scan lines
  static constexpr std::size_t kRgbBytes = std::size_t{kWidth} * kHeight * 3;
  static constexpr std::size_t kMaxRgbBytes = std::size_t{kTextWidth} * kHeight * 3;

  virtual ~FrameSink() = default;
  // The beam starts the first line of frame `number`.
  virtual void FrameBegins(std::uint64_t number, Nanos time) {
    (void)number;
    (void)time;
  }
  // Asked as frame `number` begins: whether its pixels are wanted. Without a taker the card keeps
  // its timing, its state and the frame's record, and draws nothing.
  virtual bool WantsPixels(std::uint64_t number) const {
    (void)number;
    return true;
  }
  // A finished frame: record.width x record.height pixels of R, G, B bytes, row after row; empty
  // when no pixels were wanted.
  virtual void FrameDone(const FrameRecord& record, std::span<const std::uint8_t> rgb) = 0;
  // The same, with a version for each row of the frame that changes whenever the row's bytes
  // may have changed since the last frame drawn (empty: take every row as new), for a sink that
  // keeps work from one frame to the next. Unless a sink says otherwise, it is FrameDone.
  virtual void FrameDoneVersioned(const FrameRecord& record, std::span<const std::uint8_t> rgb,
                                  std::span<const std::uint32_t> row_versions) {
    (void)row_versions;
    FrameDone(record, rgb);
  }
};

class Vga : public IoDevice, public VideoWindow {
 public:
  explicit Vga(Clock& clock);
  ~Vga() override;

  void ClaimPorts(IoBus& bus);
  void AttachFrameSink(FrameSink* sink) { sink_ = sink; }
  // Off, the line timer fires at the start of every scan line, drawn or not; the card behaves the
  // same either way.
  void SetLinesAtFrameEdges(bool on) { lines_at_edges_ = on; }
  // Off, every drawn line fetches its pixels and compares them with what its row shows, whether
  // a store landed there or not; the frames come out the same.
  void SetTrustingStoreMarks(bool on) { renderer_.SetTrustingStoreMarks(on); }
  // Off, each drawn line has a call of the line timer of its own; the frames come out the same.
  void SetDrawnLinesInRuns(bool on) { lines_in_runs_ = on; }

  std::uint8_t In8(std::uint16_t port) override {
    // Polled once per bus cycle by every wait loop, so it is answered before anything else.
    if (port == kInputStatus1Port) [[likely]]
      return ReadInputStatus1();
    return InOther(port);
  }
  void Out8(std::uint16_t port, std::uint8_t value) override;
  // Input status 1 changes where the display ends inside a line and at the starts of lines. The
  // line timer is quiet, so the changes it brings at line starts are named here too.
  Nanos ReadStableUntil(std::uint16_t port, std::uint8_t mask, Nanos now) const override {
    if (port != kInputStatus1Port) return now;
    return StatusStableUntil(mask, now);
  }

  std::uint8_t Read8(std::uint32_t offset) override { return memory_.Read8(offset); }
  void Write8(std::uint32_t offset, std::uint8_t value) override { memory_.Write8(offset, value); }
  std::uint16_t Read16(std::uint32_t offset) override { return memory_.Read16(offset); }
  void Write16(std::uint32_t offset, std::uint16_t value) override {
    memory_.Write16(offset, value);
  }
  std::uint32_t Read32(std::uint32_t offset) override { return memory_.Read32(offset); }
  void Write32(std::uint32_t offset, std::uint32_t value) override {
    memory_.Write32(offset, value);
  }

  // For the video BIOS, which clears memory without going through the window.
  void FillPlanes(std::uint32_t plane_bytes) { memory_.Fill(plane_bytes); }
  void OfferChainedStores(Memory::ChainedVideoStores* stores) {
    memory_.OfferChainedStores(stores);
  }
  // The four plane bytes at a plane offset.
  std::uint32_t PlaneWord(std::uint32_t plane_offset) const {
    return memory_.words()[plane_offset & 0xFFFF];
  }

  std::uint64_t frames_done() const { return frame_number_; }

  // Where the beam is, was or is about to be at `time`, in the raster of that moment.
  BeamPosition BeamAt(Nanos time) const { return beam_history_.At(time); }
  // When the beam reaches `position`, should the raster stay as it now is.
  Nanos WhenBeamAt(const BeamPosition& position) const { return beam_history_.When(position); }
  // The raster of the line now being drawn.
  const BeamTiming& timing() const { return timing_; }
  VgaState state() const;

 private:
  std::uint8_t ReadInputStatus1() {
    if (clock_.now() >= line_start_.due()) CountLinesUpTo(clock_.now());
    attribute_wants_index_ = true;
    std::uint8_t status = line_status_;
    if (clock_.now() >= display_end_) status |= kStatusDisplayDisabled;
    return status;
  }
  std::uint8_t InOther(std::uint16_t port);
  Nanos StatusStableUntil(std::uint8_t mask, Nanos now) const;
  void WriteAttribute(std::uint8_t value);
  void WriteCrtc(std::uint8_t value);

  void OnLineStart(Nanos due);
  void StartLine(Nanos due);
  bool NextLineRunsOn(Nanos others_due) const;
  void ScheduleLineTimer();
  int NextEdgeLine() const;
  void CountLinesUpTo(Nanos time);
  void TimingWritten();
  bool Retime();
  void BeginFrame(Nanos time);
  int TextFrameWidth() const;
  void FinishFrame(Nanos time);
  void DrawLine(int line);
  LineFetch FetchFor() const;
  LineFetch TextFetch(int pan) const;

  Clock& clock_;
  Timer line_timer_;
  FrameSink* sink_ = nullptr;

  MiscOutput misc_;
  SequencerRegisters seq_;
  GraphicsRegisters gc_;
  CrtcRegisters crtc_;
  AttributeRegisters attr_;
  std::uint8_t seq_index_ = 0;
  std::uint8_t gc_index_ = 0;
  std::uint8_t crtc_index_ = 0;
  std::uint8_t attribute_index_ = 0;  // bit 5: Palette Address Source
  bool attribute_wants_index_ = true;
  Dac dac_;
  VideoMemory memory_;
  ScanlineRenderer renderer_;
  bool registers_written_ = true;

  // The beam.
  BeamClock line_start_;
  BeamTiming timing_;
  BeamClock::Span line_span_;
  BeamClock::Span display_span_;
  bool timing_stale_ = true;
  // The next scan line to start, counted from the frame's first; line_start_ is when. While no
  // one takes a frame's pixels the line timer waits for edge_line_, and the lines before it
  // are only counted, as a status read or a timing write needs them.
  int line_ = 0;
  int edge_line_ = 0;
  bool lines_at_edges_ = true;
  bool lines_in_runs_ = true;
  std::uint8_t line_status_ = 0;
  Nanos display_end_ = 0;  // from here on the current line is outside the active display
  bool frame_open_ = false;
  bool drawing_ = false;  // someone takes this frame's pixels
  std::uint64_t frame_number_ = 0;
  std::uint64_t beam_frame_ = 0;  // the frame whose line 0 the beam passed last
  BeamHistory beam_history_;
  FrameRecord record_;

  // The CRTC's address and row scan counters, and the values latched at the frame's start.
  std::uint32_t row_counter_ = 0;
  int row_scan_ = 0;
  bool in_split_ = false;
  std::uint16_t frame_start_address_ = 0;
  std::uint8_t frame_pel_panning_ = 0;
};

}  // namespace pc
