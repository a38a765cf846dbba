// --beam-view: the chosen frames as pages, each access and interrupt of the frame placed where
// the beam was. It listens to every access of the run, so that the decoder knows the cards'
// indexes when a chosen frame begins, and keeps marks only while a chosen frame is on.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/beam_view/beam_view_page.h"
#include "host/beam_view/frame_view.h"
#include "host/beam_view/port_decoder.h"
#include "host/options.h"
#include "host/pending_file.h"
#include "host/recording.h"
#include "pc/io_bus.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

class BeamViewPages : public pc::IoTraceSink, public pc::FrameSink, public Recording {
 public:
  // Makes every file and directory asked for, so that a path that cannot be written is refused
  // before the run.
  static std::unique_ptr<BeamViewPages> Create(const std::vector<BeamViewRequest>& requests,
                                               std::string& error);
  static std::string FileName(std::uint64_t frame);  // frame-004000.html

  // Listens to this machine from now on; attach it as the machine's trace and as a frame sink.
  void Connect(pc::Machine& machine);
  // The machine stopped at `time`: a frame still open ends there.
  void RunEnded(pc::Nanos time);
  // The intro runs scene `name` from `time` on, for the pages to say so.
  void SceneBegins(pc::Nanos time, std::string name);
  // `count` identical reads, the first at `time`, one bus cycle apart.
  void Reads(pc::Nanos time, int width, std::uint16_t port, std::uint16_t value,
             std::uint64_t count);

  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override;
  void InterruptTaken(pc::Nanos time, std::uint8_t vector) override;
  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;

 private:
  struct SinglePage {
    std::uint64_t frame = 0;
    std::unique_ptr<PendingFile> file;  // null once written
  };
  struct Range {
    BeamViewRequest request;
    std::uint64_t written = 0;  // pages written so far
  };
  struct OpenView {
    FrameView view;
    bool end_known = false;  // the next frame has begun
  };

  BeamViewPages() = default;
  bool Wanted(std::uint64_t frame) const;
  OpenView* ViewAt(pc::Nanos time);
  void Close(OpenView& open, pc::Nanos end);
  void WritePages(FrameView& view);
  void WritePage(const FrameView& view, const PageLinks& links, PendingFile& file);
  std::vector<SceneMark> ScenesOf(const FrameView& view) const;

  std::vector<SinglePage> singles_;
  std::vector<Range> ranges_;
  pc::Vga* vga_ = nullptr;
  std::optional<PortDecoder> decoder_;
  std::deque<OpenView> open_;
  // The read run that the next identical read extends: its view and mark.
  OpenView* run_view_ = nullptr;
  std::size_t run_mark_ = 0;
  std::vector<SceneMark> scenes_;
  std::string error_;  // the first failure, reported when the run is over
};

}  // namespace host
