#include "host/beam_view/beam_view_pages.h"

#include <cinttypes>
#include <cstdio>

namespace host {

BeamViewPages::BeamViewPages()
    : collector_([this](std::uint64_t frame) { return Wanted(frame); },
                 [this](FrameView& view) { WritePages(view); }) {}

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

bool BeamViewPages::Wanted(std::uint64_t frame) const {
  for (const SinglePage& s : singles_) {
    if (s.frame == frame && s.file) return true;
  }
  for (const Range& r : ranges_) {
    if (frame >= r.request.first && frame <= r.request.last) return true;
  }
  return false;
}

void BeamViewPages::WritePages(const FrameView& view) {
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
  collector_.Flush();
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
