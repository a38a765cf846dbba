#include "host/core/beam_view/frame_collector.h"

#include <map>

#include "host/core/beam_view/dac_loads.h"
#include "host/core/beam_view/system_port_words.h"

namespace host {

void FrameCollector::Connect(pc::Machine& machine) {
  vga_ = &machine.vga();
  program_places_ = &machine.places();
  decoder_.emplace(machine.vga().state(), machine.config().gus_base);
}

int FrameCollector::PlaceNow() {
  return program_places_ ? places_.Intern(*program_places_) : CodePlaces::kNone;
}

// A frame's accesses end where the next frame begins, even one the run never told of: a run
// stopped as that frame begins goes on with the program's clean-up, which no frame saw.
FrameCollector::OpenView* FrameCollector::ViewAt(pc::Nanos time) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->view.begin > time) continue;
    const bool over = (it->end_known || it->picture_done) && time >= it->view.end;
    return over ? nullptr : &*it;
  }
  return nullptr;
}

void FrameCollector::Collect(const PortAccess& access, OpenView& open) {
  std::string text;
  const AccessGroup group = decoder_->Follow(access, &text);
  const int place = PlaceNow();
  std::vector<BeamMark>& marks = open.view.marks;
  // Identical reads from one line with nothing between them are one run, as the I/O trace
  // writes them.
  if (access.is_read() && run_view_ == &open) {
    BeamMark& run = marks[run_mark_];
    if (run.port == access.port && run.value == access.value && run.width == access.width &&
        run.place == place) {
      ++run.count;
      run.last_time = access.time;
      run.last_at = vga_->BeamAt(access.time);
      run.last_text = text == run.text ? std::string() : std::move(text);
      return;
    }
  }
  BeamMark mark;
  mark.group = group;
  mark.kind = access.is_read() ? BeamMark::Kind::kRead : BeamMark::Kind::kWrite;
  mark.width = access.width;
  mark.port = access.port;
  mark.value = access.value;
  mark.time = mark.last_time = access.time;
  mark.at = mark.last_at = vga_->BeamAt(access.time);
  mark.text = std::move(text);
  mark.place = place;
  marks.push_back(std::move(mark));
  run_view_ = access.is_read() ? &open : nullptr;
  run_mark_ = marks.size() - 1;
}

// The machine takes reads together only where each answers as the first did and does nothing
// the first did not do, so the decoder needs to follow the first alone, and a frame's run grows
// by the rest at once.
void FrameCollector::RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port,
                                   std::uint16_t value, std::uint64_t count) {
  if (count == 0) return;
  const pc::Nanos last_time = first_time + (count - 1) * pc::kIoCycleNs;
  OpenView* first = open_.empty() ? nullptr : ViewAt(first_time);
  OpenView* last = open_.empty() ? nullptr : ViewAt(last_time);
  if (first != last) {
    for (std::uint64_t i = 0; i < count; ++i) {
      Access(first_time + i * pc::kIoCycleNs, pc::IoDirection::kIn, width, port, value);
    }
    return;
  }
  Access(first_time, pc::IoDirection::kIn, width, port, value);
  if (!first || count == 1) return;
  BeamMark& run = first->view.marks[run_mark_];
  run.count += count - 1;
  run.last_time = last_time;
  run.last_at = vga_->BeamAt(last_time);
}

// An interrupt does not end a run of reads: the trace holds the run across it too.
void FrameCollector::InterruptTaken(pc::Nanos time, std::uint8_t vector) {
  OpenView* open = open_.empty() ? nullptr : ViewAt(time);
  if (!open) return;
  BeamMark mark;
  mark.group = AccessGroup::kInterrupt;
  mark.kind = BeamMark::Kind::kInterrupt;
  mark.width = 0;
  mark.value = vector;
  mark.time = mark.last_time = time;
  mark.at = mark.last_at = vga_->BeamAt(time);
  mark.text = SystemPortWords::InterruptText(vector);
  mark.place = PlaceNow();
  open->view.marks.push_back(std::move(mark));
}

void FrameCollector::Close(OpenView& open, pc::Nanos end) {
  open.view.end = end;
  open.end_known = true;
  open.view.finish = decoder_->vga();
}

void FrameCollector::FrameBegins(std::uint64_t number, pc::Nanos time) {
  for (OpenView& open : open_) {
    if (!open.end_known) Close(open, time);
  }
  if (!wanted_(number)) return;
  OpenView open;
  FrameView& v = open.view;
  v.number = number;
  v.begin = time;
  v.end = vga_->WhenBeamAt({number + 1, 0, 0});
  v.timing = vga_->timing();
  v.start = decoder_->vga();
  v.finish = v.start;
  if (scenes_) v.scene = scenes_->current();
  open_.push_back(std::move(open));
}

void FrameCollector::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  for (OpenView& open : open_) {
    FrameView& v = open.view;
    if (v.number != record.number) continue;
    v.width = record.width;
    v.height = record.height;
    v.graphics = record.graphics;
    v.rgb.assign(rgb.begin(), rgb.end());
    // A mode set early in the frame may have moved its end.
    if (!open.end_known) v.end = vga_->WhenBeamAt({v.number + 1, 0, 0});
    open.picture_done = true;
  }
  while (!open_.empty() && open_.front().end_known && open_.front().view.number < record.number) {
    HandOver(open_.front().view);
    if (run_view_ == &open_.front()) run_view_ = nullptr;
    open_.pop_front();
  }
}

void FrameCollector::RunEnded(pc::Nanos time) {
  for (OpenView& open : open_) {
    if (open.end_known) continue;
    if (time < open.view.end) open.view.run_ended = time;
    Close(open, open.view.end);
  }
}

void FrameCollector::Flush() {
  for (OpenView& open : open_) {
    if (!open.end_known) Close(open, open.view.end);
    HandOver(open.view);
  }
  open_.clear();
  run_view_ = nullptr;
}

// The run's numbers of the places become the frame's own, counted from 0 as they first come.
void FrameCollector::HandOver(FrameView& view) {
  NoteDacLoads(view.marks);
  std::map<int, int> numbers;
  view.places.clear();
  for (BeamMark& mark : view.marks) {
    if (mark.place == CodePlaces::kNone) continue;
    const auto [it, added] = numbers.emplace(mark.place, static_cast<int>(view.places.size()));
    if (added) view.places.push_back(places_.at(mark.place));
    mark.place = it->second;
  }
  collected_(view);
}

}  // namespace host
