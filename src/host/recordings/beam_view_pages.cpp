#include "host/recordings/beam_view_pages.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files/png_writer.h"
#include "host/files/quoted_path.h"

namespace host {

namespace {

// The picture as a PNG, in memory; none for a frame the run ended before drawing.
std::vector<std::uint8_t> PictureBytes(const FrameView& view) {
  if (view.rgb.empty()) return {};
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = ::open_memstream(&buffer, &size);
  if (!stream) return {};
  std::string error;
  const PngImage image{view.width, view.height, view.rgb, {}, 1, 1};
  const bool written = WritePng(stream, image, PngCompression::kFast, error);
  std::fclose(stream);
  std::vector<std::uint8_t> bytes;
  if (written) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace

BeamViewPages::BeamViewPages()
    : collector_([this](std::uint64_t frame) { return Wanted(frame); },
                 [this](FrameView& view) { WritePages(view); }) {}

std::unique_ptr<BeamViewPages> BeamViewPages::Create(const std::vector<OutputTarget>& pages,
                                                     const std::vector<DirectoryTarget>& ranges,
                                                     const std::vector<BeamViewRequest>& requests,
                                                     const StopSwitch& stop, std::string& error) {
  auto made = std::unique_ptr<BeamViewPages>(new BeamViewPages());
  auto page = pages.begin();
  auto range = ranges.begin();
  for (const BeamViewRequest& r : requests) {
    if (!r.directory) {
      auto file = PendingFile::Open(*page++, &stop, error);
      if (!file) return nullptr;
      made->singles_.push_back({r.first, std::move(file)});
      continue;
    }
    const DirectoryTarget& dir = *range++;
    for (const std::string& missing : dir.missing) {
      if (::mkdir(missing.c_str(), 0777) == 0) {
        made->made_.push_back(missing);
      } else if (errno != EEXIST) {
        error = "cannot create directory " + QuotedPath(missing) + ": " + std::strerror(errno);
        return nullptr;
      }
    }
    // Proves the directory takes files before the run starts.
    if (!PendingFile::Create(dir.real_path + "/" + FileName(r.first), error)) return nullptr;
    made->ranges_.push_back({r, dir.real_path, {}});
  }
  return made;
}

BeamViewPages::~BeamViewPages() {
  // The pages' temporary files go first, then the directories that held them.
  singles_.clear();
  ranges_.clear();
  if (!kept_) {
    for (auto dir = made_.rbegin(); dir != made_.rend(); ++dir) ::rmdir(dir->c_str());
  }
}

std::string BeamViewPages::FileName(std::uint64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".html", frame);
  return name;
}

bool BeamViewPages::Wanted(std::uint64_t frame) const {
  for (const SinglePage& s : singles_) {
    if (s.frame == frame && !s.written) return true;
  }
  for (const Range& r : ranges_) {
    if (frame >= r.request.first && frame <= r.request.last) return true;
  }
  return false;
}

void BeamViewPages::WritePages(const FrameView& view) {
  for (SinglePage& s : singles_) {
    if (s.frame != view.number || s.written) continue;
    WritePage(view, {}, *s.file);
    s.written = true;
  }
  for (Range& r : ranges_) {
    const BeamViewRequest& q = r.request;
    if (view.number < q.first || view.number > q.last) continue;
    std::string error;
    auto file = PendingFile::Create(r.real_path + "/" + FileName(view.number), error);
    if (!file) {
      if (error_.empty()) error_ = error;
      continue;
    }
    PageLinks links;
    if (view.number > q.first) links.previous = FileName(view.number - 1);
    if (view.number < q.last) links.next = FileName(view.number + 1);
    links.range = "frames " + std::to_string(q.first) + " to " + std::to_string(q.last);
    WritePage(view, links, *file);
    r.pages.push_back(std::move(file));
  }
}

void BeamViewPages::WritePage(const FrameView& view, const PageLinks& links, PendingFile& file) {
  const std::string page = BeamViewPage(view, links, PictureBytes(view));
  std::fwrite(page.data(), 1, page.size(), file.stream());
  std::string error;
  if (!file.Close(error) && error_.empty()) error_ = error;
}

bool BeamViewPages::Finish(std::string& error) {
  collector_.Flush();
  for (const SinglePage& s : singles_) {
    if (!s.written && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(s.frame) + ": " +
               QuotedPath(s.file->path()) + " not written";
    }
  }
  for (const Range& r : ranges_) {
    const BeamViewRequest& q = r.request;
    const std::uint64_t written = r.pages.size();
    if (written <= q.last - q.first && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(q.first + written) + ": " +
               QuotedPath(q.path + "/" + FileName(q.first + written)) +
               " and the pages after it not written";
    }
  }
  error = error_;
  return error_.empty();
}

void BeamViewPages::Stage(Publication& publication) {
  for (SinglePage& s : singles_) s.file->Stage(publication);
  for (Range& r : ranges_) {
    for (auto& page : r.pages) page->Stage(publication);
  }
}

}  // namespace host
