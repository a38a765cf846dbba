#include "pc/vga/vga.h"

#include <algorithm>

namespace pc {

Vga::Vga(Clock& clock)
    : clock_(clock),
      line_timer_([this](Nanos due) { OnLineStart(due); }, TimerReach::kQuiet),
      renderer_(memory_, memory_.marks(), seq_, crtc_, attr_, dac_) {
  memory_.Configure(seq_, gc_);
  clock_.Add(line_timer_);
  // The clock starts at the first line of frame 0.
  clock_.Schedule(line_timer_, clock_.now());
}

Vga::~Vga() {
  clock_.Remove(line_timer_);
}

void Vga::ClaimPorts(IoBus& bus) {
  bus.Claim(0x3B0, 0x3DF, *this);
}

std::uint8_t Vga::InOther(std::uint16_t port) {
  switch (port) {
    case kAttributePort:
      return attribute_index_;
    case kAttributeReadPort: {
      const int i = attribute_index_ & 0x1F;
      return i < AttributeRegisters::kCount ? attr_.r[i] : 0xFF;
    }
    case kSequencerIndexPort:
      return seq_index_;
    case kSequencerDataPort:
      return seq_index_ < SequencerRegisters::kCount ? seq_.r[seq_index_] : 0xFF;
    case kPelMaskPort:
      return dac_.pel_mask();
    case kDacReadIndexPort:
      return dac_.state();
    case kDacWriteIndexPort:
      return dac_.write_index();
    case kDacDataPort:
      return dac_.ReadData();
    case kFeatureControlReadPort:
      return 0;
    case kMiscOutputReadPort:
      return misc_.raw;
    case kGraphicsIndexPort:
      return gc_index_;
    case kGraphicsDataPort:
      return gc_index_ < GraphicsRegisters::kCount ? gc_.r[gc_index_] : 0xFF;
    case kCrtcIndexPort:
      return crtc_index_;
    case kCrtcDataPort:
      return crtc_index_ < CrtcRegisters::kCount ? crtc_.r[crtc_index_] : 0xFF;
    default:
      // Input status 0, the monochrome aliases and the unused ports.
      return 0xFF;
  }
}

// Between the line where a frame begins, the one where its display ends and those where its
// retrace begins and ends, every line starts with the same status; the next line may already
// start with another than this one. So the first line that starts differently is one of those
// five, and the raster, standing as it does, says when each of them starts.
Nanos Vga::StatusStableUntil(std::uint8_t mask, Nanos now) const {
  const std::uint8_t watched = mask & (kStatusDisplayDisabled | kStatusVerticalRetrace);
  if (watched == 0) return kNever;
  // Asked right after a read at `now`, which counted the lines begun by then; otherwise nothing
  // is promised.
  if (now >= line_start_.due()) return now;
  if ((watched & kStatusDisplayDisabled) && now < display_end_) return display_end_;
  // A register written in this line may change the raster from the next line on.
  if (timing_stale_) return line_start_.due();
  const std::uint8_t status = line_status_ | kStatusDisplayDisabled;
  const int lines = timing_.lines_per_frame;
  const int next = line_ >= lines ? 0 : line_;
  const auto changes_at = [&](int line) {
    // The frame now open goes on until its display ends; once a line 0 starts, a new one opens.
    const bool new_frame = line < next || next == 0;
    const bool displayed = line < timing_.display_lines && (frame_open_ || new_frame);
    const std::uint8_t starts_with = (timing_.InRetrace(line) ? kStatusVerticalRetrace : 0) |
                                     (displayed ? 0 : kStatusDisplayDisabled);
    return ((starts_with ^ status) & watched) != 0;
  };
  // Most often it is the next line already (display enable back on the next displayed line).
  if (changes_at(next)) return line_start_.due();
  int nearest = lines;  // in lines from the next one
  for (const int line :
       {0, timing_.display_lines, timing_.retrace_start_line, timing_.retrace_end_line}) {
    if (line < 0 || line >= lines || !changes_at(line)) continue;
    nearest = std::min(nearest, (line - next + lines) % lines);
  }
  if (nearest == lines) return kNever;
  return line_start_.DueAfterDots(std::uint64_t(nearest) * timing_.dots_per_line);
}

void Vga::Out8(std::uint16_t port, std::uint8_t value) {
  registers_written_ = true;
  switch (port) {
    case kAttributePort:
      WriteAttribute(value);
      break;
    case kMiscOutputWritePort:
      misc_.raw = value;
      TimingWritten();
      break;
    case kSequencerIndexPort:
      seq_index_ = value & 0x07;
      break;
    case kSequencerDataPort:
      if (seq_index_ < SequencerRegisters::kCount) seq_.r[seq_index_] = value;
      memory_.Configure(seq_, gc_);
      TimingWritten();
      break;
    case kPelMaskPort:
      dac_.set_pel_mask(value);
      renderer_.PaletteChanged();
      break;
    case kDacReadIndexPort:
      dac_.SetReadIndex(value);
      break;
    case kDacWriteIndexPort:
      dac_.SetWriteIndex(value);
      break;
    case kDacDataPort:
      dac_.WriteData(value);
      renderer_.PaletteChanged();
      break;
    case kGraphicsIndexPort:
      gc_index_ = value & 0x0F;
      break;
    case kGraphicsDataPort:
      if (gc_index_ < GraphicsRegisters::kCount) gc_.r[gc_index_] = value;
      memory_.Configure(seq_, gc_);
      break;
    case kCrtcIndexPort:
      crtc_index_ = value & 0x1F;
      break;
    case kCrtcDataPort:
      WriteCrtc(value);
      TimingWritten();
      break;
    default:
      break;
  }
}

// One port for index and data: a flip-flop says which the next write is, and a read of input
// status 1 sets it back to the index.
void Vga::WriteAttribute(std::uint8_t value) {
  if (attribute_wants_index_) {
    attribute_index_ = value & 0x3F;
  } else {
    const int i = attribute_index_ & 0x1F;
    if (i < AttributeRegisters::kCount) attr_.r[i] = value;
    renderer_.PaletteChanged();
  }
  attribute_wants_index_ = !attribute_wants_index_;
}

// While the protect bit is set, registers 0-7 keep their values, except the overflow register's
// line compare bit 8.
void Vga::WriteCrtc(std::uint8_t value) {
  if (crtc_index_ >= CrtcRegisters::kCount) return;
  if (crtc_.protect() && crtc_index_ <= 0x07) {
    if (crtc_index_ == 0x07) {
      crtc_.r[0x07] = static_cast<std::uint8_t>((crtc_.r[0x07] & ~0x10) | (value & 0x10));
    }
    return;
  }
  crtc_.r[crtc_index_] = value;
}

void Vga::OnLineStart(Nanos due) {
  StartLine(due);
  if (lines_in_runs_) {
    // Only this timer's calls move the others, so the first of them stays where it is.
    const Nanos others = clock_.NextDueOtherThan(line_timer_);
    while (NextLineRunsOn(others)) {
      // In a drawn frame every line is an edge, as the timer's schedule would have it.
      edge_line_ = line_;
      StartLine(line_start_.due());
    }
  }
  ScheduleLineTimer();
}

// The clock passes the next line's start in the step it is taking, and nothing else can happen
// before it: no port is read or written inside a step, and no other timer falls due first (on a
// tie the other may have been registered first). The frame's edges take the timer as ever.
bool Vga::NextLineRunsOn(Nanos others_due) const {
  if (!drawing_ || !frame_open_ || timing_stale_ || line_ >= timing_.display_lines) return false;
  const Nanos next = line_start_.due();
  return next <= clock_.now() && next < others_due;
}

// Each line's length and layout come from the registers in force when it starts, so a mode set
// in the middle of a frame changes the lines that follow it and nothing before.
void Vga::StartLine(Nanos due) {
  // The lines before an edge went by uncounted; none of them had anything to do.
  if (line_ < edge_line_) {
    line_start_.Advance(line_span_, static_cast<std::uint64_t>(edge_line_ - line_));
    line_ = edge_line_;
  }
  const bool retimed = timing_stale_ && Retime();
  if (line_ >= timing_.lines_per_frame) line_ = 0;
  if (line_ == 0) {
    if (frame_open_) FinishFrame(due);
    beam_frame_ = frame_number_;
  } else if (frame_open_ && line_ >= timing_.display_lines) {
    FinishFrame(due);
  }
  // Noted before the frame sink hears of a new frame, so that it can already ask where the beam is.
  if (retimed) beam_history_.Retimed(line_start_, line_, beam_frame_, timing_);
  if (line_ == 0) BeginFrame(due);

  line_status_ = timing_.InRetrace(line_) ? kStatusVerticalRetrace : 0;
  if (frame_open_) {
    display_end_ = line_start_.DueAfter(display_span_);
    // The address counters start afresh with each frame and only a frame being drawn reads them.
    if (drawing_) DrawLine(line_);
  } else {
    display_end_ = due;
  }
  line_start_.Advance(line_span_);
  ++line_;
}

// A drawn frame needs every displayed line as it starts; otherwise the timer waits for the next
// line that does more than follow the one before it.
void Vga::ScheduleLineTimer() {
  const bool every_line = !lines_at_edges_ || timing_stale_ || (drawing_ && frame_open_);
  edge_line_ = every_line ? line_ : NextEdgeLine();
  const auto lines_ahead = static_cast<std::uint64_t>(edge_line_ - line_);
  clock_.Schedule(line_timer_, lines_ahead == 0
                                   ? line_start_.due()
                                   : line_start_.DueAfterDots(lines_ahead * timing_.dots_per_line));
}

// The lines where something happens: the frame's first (a frame begins, after the last one is
// finished), the first below its display (it is finished) and those where the vertical retrace
// begins and ends (the status changes). Every line in between starts as the one before it did.
int Vga::NextEdgeLine() const {
  int edge = std::max(line_, timing_.lines_per_frame);
  for (const int line :
       {timing_.display_lines, timing_.retrace_start_line, timing_.retrace_end_line}) {
    if (line >= line_ && line < edge) edge = line;
  }
  return edge;
}

// Counts the lines begun by `time`, all before the edge: only the last one's end of display
// still matters.
void Vga::CountLinesUpTo(Nanos time) {
  if (edge_line_ <= line_) return;
  const std::int64_t begun = line_start_.DotsUntil(time) / timing_.dots_per_line + 1;
  const auto last = static_cast<int>(std::min<std::int64_t>(line_ + begun, edge_line_) - 1);
  line_start_.Advance(line_span_, static_cast<std::uint64_t>(last - line_));
  display_end_ = frame_open_ ? line_start_.DueAfter(display_span_) : line_start_.due();
  line_start_.Advance(line_span_);
  line_ = last + 1;
}

// A timing register takes effect from the next line on: the lines begun by now ran by the raster
// as it stood, and the next one must be started by the timer.
void Vga::TimingWritten() {
  if (clock_.now() >= line_start_.due()) CountLinesUpTo(clock_.now());
  timing_stale_ = true;
  if (edge_line_ == line_) return;
  edge_line_ = line_;
  clock_.Schedule(line_timer_, line_start_.due());
}

// Most register writes leave the raster as it was; only a real change starts a new one.
bool Vga::Retime() {
  timing_stale_ = false;
  const BeamTiming timing = TimingOf(misc_, seq_, crtc_);
  if (timing == timing_ && !beam_history_.empty()) return false;
  timing_ = timing;
  line_start_.SetDotClock(timing_.dot_clock_hz);
  line_span_ = line_start_.SpanOf(timing_.dots_per_line);
  display_span_ = line_start_.SpanOf(timing_.display_dots);
  return true;
}

// A frame takes the width of the mode it begins in; a mode set in the middle of it changes how
// the lines below are drawn, not the frame's size.
void Vga::BeginFrame(Nanos time) {
  frame_open_ = true;
  const int width = attr_.graphics() ? FrameSink::kWidth : TextFrameWidth();
  renderer_.BeginFrame(width);
  frame_start_address_ = crtc_.start_address();
  frame_pel_panning_ = attr_.pel_panning();
  row_counter_ = frame_start_address_;
  row_scan_ = 0;
  in_split_ = false;
  record_ = FrameRecord{
      .number = frame_number_,
      .time = 0,
      .width = width,
      .height = FrameSink::kHeight,
      .graphics = attr_.graphics(),
      .chain4 = seq_.chain4(),
      .start_address = frame_start_address_,
      .pel_panning = frame_pel_panning_,
      .line_compare = static_cast<std::uint16_t>(crtc_.line_compare()),
      .max_scan_line = static_cast<std::uint8_t>(crtc_.max_scan_line()),
      .screen_off = seq_.screen_off(),
  };
  if (sink_) sink_->FrameBegins(frame_number_, time);
  // The renderer's memory of earlier rows stays true across frames it does not draw: what it
  // skips it neither reads nor writes.
  drawing_ = sink_ != nullptr && sink_->WantsPixels(frame_number_);
}

// A text frame holds the characters the CRTC displays, each as many dots wide as the sequencer
// clocks it: 80 of 9 dots make 720, of 8 dots 640.
int Vga::TextFrameWidth() const {
  const int dots = seq_.dots_per_char();
  return std::min(timing_.display_dots / dots, TextRenderer::kMaxChars) * dots;
}

void Vga::FinishFrame(Nanos time) {
  frame_open_ = false;
  if (drawing_) renderer_.BlankFrom(std::min(line_, ScanlineRenderer::kHeight));
  // The start address and panning are the ones latched when the frame began; the split, the row
  // height, the mode and the refresh are as the frame ended, since a program writes them in the
  // first lines of the frame they are meant for.
  record_.time = time;
  record_.graphics = attr_.graphics();
  record_.chain4 = seq_.chain4();
  record_.line_compare = static_cast<std::uint16_t>(crtc_.line_compare());
  record_.max_scan_line = static_cast<std::uint8_t>(crtc_.max_scan_line());
  record_.screen_off = seq_.screen_off();
  if (sink_ && drawing_) {
    sink_->FrameDoneVersioned(record_, renderer_.frame(), renderer_.row_versions());
  } else if (sink_) {
    sink_->FrameDone(record_, {});
  }
  ++frame_number_;
}

void Vga::DrawLine(int line) {
  const int scan_lines_per_row = (crtc_.max_scan_line() + 1) << (crtc_.double_scan() ? 1 : 0);
  const bool split_follows = line == crtc_.line_compare();
  if (line < ScanlineRenderer::kHeight) {
    const bool registers_unchanged = !registers_written_;
    registers_written_ = false;
    if (!registers_unchanged || !renderer_.DrawPrefilled(line)) {
      const bool next_repeats =
          row_scan_ + 1 < scan_lines_per_row && !split_follows && line + 1 < timing_.display_lines;
      renderer_.Draw(line, FetchFor(), registers_unchanged, next_repeats);
    }
  }
  // The line that matches the line compare is still drawn from the running address; the counters
  // are cleared at its end, so the split shows from the next line on (and a line compare of 0
  // leaves the frame's first line to the start address).
  if (split_follows) {
    row_counter_ = 0;
    row_scan_ = 0;
    in_split_ = true;
    return;
  }
  if (++row_scan_ >= scan_lines_per_row) {
    row_scan_ = 0;
    row_counter_ = (row_counter_ + 2 * crtc_.offset()) & 0xFFFF;
  }
}

VgaState Vga::state() const {
  return {misc_,
          seq_,
          gc_,
          crtc_,
          attr_,
          seq_index_,
          gc_index_,
          crtc_index_,
          attribute_index_,
          attribute_wants_index_,
          dac_.snapshot()};
}

LineFetch Vga::FetchFor() const {
  LineFetch fetch;
  if (seq_.screen_off()) return fetch;
  // With the palette address source cleared the attribute controller shows only the border.
  if (!(attribute_index_ & 0x20)) {
    fetch.content = LineContent::kOverscan;
    return fetch;
  }
  const int pan = (in_split_ && attr_.split_unpanned()) ? 0 : frame_pel_panning_;
  if (!attr_.graphics()) return TextFetch(pan);
  // 16-colour planar graphics is not drawn: nothing here uses it.
  if (!attr_.eight_bit_color()) return fetch;
  fetch.content = LineContent::kColor256;
  fetch.counter = row_counter_;
  // Panning counts half-pixels in 256-colour mode: 0, 2, 4, 6 move by 0 to 3 pixels.
  fetch.pan_pixels = (pan & 7) >> 1;
  fetch.chars = timing_.display_dots / seq_.dots_per_char();
  return fetch;
}

// The cursor blinks on a 16-frame cycle and blinking characters on a 32-frame one, each half of
// the cycle on and half off, counted by the card's own frame counter.
LineFetch Vga::TextFetch(int pan) const {
  LineFetch fetch;
  fetch.content = LineContent::kText;
  fetch.counter = row_counter_;
  const int dots = seq_.dots_per_char();
  fetch.dots_per_char = static_cast<std::uint8_t>(dots);
  fetch.chars = timing_.display_dots / dots;
  // In 9-dot text a panning of 8 is the unshifted picture and 0-7 move it 1-8 dots left.
  fetch.pan_pixels = dots == 9 ? (pan >= 8 ? 0 : pan + 1) : pan & 7;
  fetch.row_scan = static_cast<std::uint8_t>(crtc_.double_scan() ? row_scan_ >> 1 : row_scan_);
  fetch.cursor_on = (frame_number_ & 8) == 0;
  fetch.blink_on = (frame_number_ & 16) == 0;
  return fetch;
}

}  // namespace pc
