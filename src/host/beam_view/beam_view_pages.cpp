#include "host/beam_view/beam_view_pages.h"

#include <cinttypes>
#include <cstdio>

#include "host/beam_view/dac_loads.h"
#include "host/beam_view/system_port_words.h"

namespace host {

std::unique_ptr<BeamViewPages> BeamViewPages::Create(const std::vector<BeamViewRequest>& requests,
                                                     std::string& error) {
  auto pages = std::unique_ptr<BeamViewPages>(new BeamViewPages());
  for (const BeamViewRequest& r : requests) {
    if (r.directory) {
      if (!MakeDirectories(r.path, error)) return nullptr;
      // Proves the directory takes files before the run starts.
      if (!PendingFile::Create(r.path + "/" + FileName(r.first), error)) return nullptr;
      pages->ranges_.push_back({r});
    } else {
      auto file = PendingFile::Create(r.path, error);
      if (!file) return nullptr;
      pages->singles_.push_back({r.first, std::move(file)});
    }
  }
  return pages;
}

std::string BeamViewPages::FileName(std::uint64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".html", frame);
  return name;
}

void BeamViewPages::Connect(pc::Machine& machine) {
  vga_ = &machine.vga();
  decoder_.emplace(machine.vga().state(), machine.config().gus_base);
}

bool BeamViewPages::Wanted(std::uint64_t frame) const {
  for (const SinglePage& s : singles_) {
    if (s.frame == frame && s.file) return true;
  }
  for (const Range& r : ranges_) {
    if (frame >= r.request.first && frame <= r.request.last) return true;
  }
  return false;
}

BeamViewPages::OpenView* BeamViewPages::ViewAt(pc::Nanos time) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->view.begin <= time) return it->end_known && time >= it->view.end ? nullptr : &*it;
  }
  return nullptr;
}

void BeamViewPages::Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                           std::uint16_t value) {
  const PortAccess access{time, dir, width, port, value};
  OpenView* open = open_.empty() ? nullptr : ViewAt(time);
  if (!open) {
    decoder_->Follow(access, nullptr);
    run_view_ = nullptr;
    return;
  }
  std::string text;
  const AccessGroup group = decoder_->Follow(access, &text);
  std::vector<BeamMark>& marks = open->view.marks;
  // Identical reads with nothing between them are one run, as the I/O trace writes them.
  if (access.is_read() && run_view_ == open) {
    BeamMark& run = marks[run_mark_];
    if (run.port == port && run.value == value && run.width == width) {
      ++run.count;
      run.last_time = time;
      run.last_at = vga_->BeamAt(time);
      run.last_text = text == run.text ? std::string() : std::move(text);
      return;
    }
  }
  const pc::BeamPosition at = vga_->BeamAt(time);
  BeamMark mark{group,
                access.is_read() ? BeamMark::Kind::kRead : BeamMark::Kind::kWrite,
                width,
                port,
                value,
                1,
                time,
                time,
                at,
                at,
                std::move(text),
                {}};
  marks.push_back(std::move(mark));
  run_view_ = access.is_read() ? open : nullptr;
  run_mark_ = marks.size() - 1;
}

void BeamViewPages::Reads(pc::Nanos time, int width, std::uint16_t port, std::uint16_t value,
                          std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    Access(time + i * pc::kIoCycleNs, pc::IoDirection::kIn, width, port, value);
  }
}

// An interrupt does not end a run of reads: the trace holds the run across it too.
void BeamViewPages::InterruptTaken(pc::Nanos time, std::uint8_t vector) {
  OpenView* open = open_.empty() ? nullptr : ViewAt(time);
  if (!open) return;
  const pc::BeamPosition at = vga_->BeamAt(time);
  BeamMark mark;
  mark.group = AccessGroup::kInterrupt;
  mark.kind = BeamMark::Kind::kInterrupt;
  mark.value = vector;
  mark.time = mark.last_time = time;
  mark.at = mark.last_at = at;
  mark.text = SystemPortWords::InterruptText(vector);
  open->view.marks.push_back(std::move(mark));
}

void BeamViewPages::Close(OpenView& open, pc::Nanos end) {
  open.view.end = end;
  open.end_known = true;
  open.view.finish = decoder_->vga();
}

void BeamViewPages::FrameBegins(std::uint64_t number, pc::Nanos time) {
  for (OpenView& open : open_) {
    if (!open.end_known) Close(open, time);
  }
  if (!Wanted(number)) return;
  OpenView open;
  FrameView& v = open.view;
  v.number = number;
  v.begin = time;
  v.end = vga_->WhenBeamAt({number + 1, 0, 0});
  v.timing = vga_->timing();
  v.start = decoder_->vga();
  v.finish = v.start;
  open_.push_back(std::move(open));
}

// A frame's page is written once the next frame has been displayed: by then every access of
// the frame has been told, however late an observer hears of a run of reads.
void BeamViewPages::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  for (OpenView& open : open_) {
    FrameView& v = open.view;
    if (v.number != record.number) continue;
    v.width = record.width;
    v.height = record.height;
    v.graphics = record.graphics;
    v.rgb.assign(rgb.begin(), rgb.end());
    // A mode set early in the frame may have changed when it ends.
    if (!open.end_known) v.end = vga_->WhenBeamAt({v.number + 1, 0, 0});
  }
  while (!open_.empty() && open_.front().end_known && open_.front().view.number < record.number) {
    if (run_view_ == &open_.front()) run_view_ = nullptr;
    WritePages(open_.front().view);
    open_.pop_front();
  }
}

void BeamViewPages::RunEnded(pc::Nanos time) {
  for (OpenView& open : open_) {
    if (open.end_known) continue;
    if (time < open.view.end) open.view.run_ended = time;
    Close(open, open.view.end);
  }
}

void BeamViewPages::SceneBegins(pc::Nanos time, std::string name) {
  scenes_.push_back({time, std::move(name)});
}

std::vector<SceneMark> BeamViewPages::ScenesOf(const FrameView& v) const {
  std::vector<SceneMark> during;
  for (const SceneMark& s : scenes_) {
    if (s.time <= v.begin) {
      during.assign(1, s);
    } else if (s.time < v.end) {
      during.push_back(s);
    }
  }
  return during;
}

void BeamViewPages::WritePages(FrameView& view) {
  NoteDacLoads(view.marks);
  view.scenes = ScenesOf(view);
  for (SinglePage& s : singles_) {
    if (s.frame != view.number || !s.file) continue;
    WritePage(view, {}, *s.file);
    s.file.reset();
  }
  for (Range& r : ranges_) {
    const BeamViewRequest& q = r.request;
    if (view.number < q.first || view.number > q.last) continue;
    std::string error;
    auto file = PendingFile::Create(q.path + "/" + FileName(view.number), error);
    if (!file) {
      if (error_.empty()) error_ = error;
      continue;
    }
    PageLinks links;
    if (view.number > q.first) links.previous = FileName(view.number - 1);
    if (view.number < q.last) links.next = FileName(view.number + 1);
    links.range = "frames " + std::to_string(q.first) + " to " + std::to_string(q.last);
    WritePage(view, links, *file);
    ++r.written;
  }
}

void BeamViewPages::WritePage(const FrameView& view, const PageLinks& links, PendingFile& file) {
  const std::string page = BeamViewPage(view, links);
  std::fwrite(page.data(), 1, page.size(), file.stream());
  std::string error;
  if (!file.Commit(error) && error_.empty()) error_ = error;
}

bool BeamViewPages::Finish(std::string& error) {
  for (OpenView& open : open_) {
    if (!open.end_known) Close(open, open.view.end);
    WritePages(open.view);
  }
  open_.clear();
  run_view_ = nullptr;
  for (const SinglePage& s : singles_) {
    if (s.file && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(s.frame) + ": " + s.file->path() +
               " not written";
    }
  }
  for (const Range& r : ranges_) {
    const BeamViewRequest& q = r.request;
    if (r.written <= q.last - q.first && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(q.first + r.written) + ": " + q.path +
               "/" + FileName(q.first + r.written) + " and the pages after it not written";
    }
  }
  error = error_;
  return error_.empty();
}

}  // namespace host
