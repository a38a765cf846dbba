// --beam-view: the chosen frames as pages, one file each, or a directory of pages linked to
// their neighbours for a range of frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/beam_view/beam_view_page.h"
#include "host/core/beam_view/frame_collector.h"
#include "host/core/stop_switch.h"
#include "host/files/output_target.h"
#include "host/files/pending_file.h"
#include "host/recordings/recording.h"
#include "host/recordings/recording_request.h"

namespace host {

class BeamViewPages : public Recording {
 public:
  // Opens the file of every single page and makes the directory of every range (`pages` and
  // `ranges` resolved from `requests`, in their order), so that a path that cannot be written is
  // refused before the run.
  static std::unique_ptr<BeamViewPages> Create(const std::vector<OutputTarget>& pages,
                                               const std::vector<DirectoryTarget>& ranges,
                                               const std::vector<BeamViewRequest>& requests,
                                               const StopSwitch& stop, std::string& error);
  ~BeamViewPages() override;
  static std::string FileName(std::uint64_t frame);  // frame-004000.html

  // What to attach to the machine: as its trace and as a frame sink, once connected.
  FrameCollector& collector() { return collector_; }
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override;
  void Published() override { kept_ = true; }

 private:
  struct SinglePage {
    std::uint64_t frame = 0;
    std::unique_ptr<PendingFile> file;
    bool written = false;
  };
  struct Range {
    BeamViewRequest request;
    std::string real_path;
    std::vector<std::unique_ptr<PendingFile>> pages;  // one per frame written, in order
  };

  BeamViewPages();
  bool Wanted(std::uint64_t frame) const;
  void WritePages(const FrameView& view);
  void WritePage(const FrameView& view, const PageLinks& links, PendingFile& file);

  std::vector<SinglePage> singles_;
  std::vector<Range> ranges_;
  std::vector<std::string> made_;  // the directories the ranges needed, outermost first
  bool kept_ = false;
  FrameCollector collector_;
  std::string error_;  // the first failure, reported when the run is over
};

}  // namespace host
