// --beam-view: the chosen frames as pages, one file each, or a directory of pages linked to
// their neighbours for a range of frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/beam_view/beam_view_page.h"
#include "host/beam_view/frame_collector.h"
#include "host/options.h"
#include "host/pending_file.h"
#include "host/recording.h"

namespace host {

class BeamViewPages : public Recording {
 public:
  // Makes every file and directory asked for, so that a path that cannot be written is refused
  // before the run.
  static std::unique_ptr<BeamViewPages> Create(const std::vector<BeamViewRequest>& requests,
                                               std::string& error);
  static std::string FileName(std::uint64_t frame);  // frame-004000.html

  // What to attach to the machine: as its trace and as a frame sink, once connected.
  FrameCollector& collector() { return collector_; }
  bool Finish(std::string& error) override;

 private:
  struct SinglePage {
    std::uint64_t frame = 0;
    std::unique_ptr<PendingFile> file;  // null once written
  };
  struct Range {
    BeamViewRequest request;
    std::uint64_t written = 0;
  };

  BeamViewPages();
  bool Wanted(std::uint64_t frame) const;
  void WritePages(const FrameView& view);
  void WritePage(const FrameView& view, const PageLinks& links, PendingFile& file);

  std::vector<SinglePage> singles_;
  std::vector<Range> ranges_;
  FrameCollector collector_;
  std::string error_;  // the first failure, reported when the run is over
};

}  // namespace host
