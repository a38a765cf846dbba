// Gathers the chosen frames as the beam saw them. It listens to every access of the run, so that
// the decoder knows the cards' indexes and flip-flops when a chosen frame begins, and keeps marks
// only while a chosen frame is on. A frame is handed over once the next one has been displayed:
// by then every access of it has been told, however late an observer hears of a run of reads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/beam_view/frame_view.h"
#include "host/core/beam_view/port_decoder.h"
#include "host/core/code_places.h"
#include "host/core/scene_timeline.h"
#include "pc/io_bus.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

class FrameCollector : public pc::IoTraceSink, public pc::FrameSink {
 public:
  using Wanted = std::function<bool(std::uint64_t frame)>;
  using Collected = std::function<void(FrameView& view)>;

  FrameCollector(Wanted wanted, Collected collected)
      : wanted_(std::move(wanted)), collected_(std::move(collected)) {}

  // Listens to this machine from now on; attach it as the machine's trace and a frame sink.
  void Connect(pc::Machine& machine);
  // The machine stopped at `time`: a frame still open ends there.
  void RunEnded(pc::Nanos time);
  // Hands over every frame still open.
  void Flush();
  // Where the frames' scenes are known; asked as each frame begins.
  void WatchScenes(const SceneTimeline* scenes) { scenes_ = scenes; }

  // Outside the chosen frames an access is only followed, for what it leaves in the cards.
  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    const PortAccess access{time, dir, width, port, value};
    if (OpenView* open = open_.empty() ? nullptr : ViewAt(time)) {
      Collect(access, *open);
      return;
    }
    decoder_->Follow(access, nullptr);
    run_view_ = nullptr;
  }
  // A wait loop's run taken in one step: told after the machine's clock has passed it, which the
  // beam's positions allow for.
  void RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port, std::uint16_t value,
                     std::uint64_t count) override;
  void InterruptTaken(pc::Nanos time, std::uint8_t vector) override;
  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  bool WantsPixels(std::uint64_t number) const override { return wanted_(number); }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;

 private:
  struct OpenView {
    FrameView view;
    bool end_known = false;  // the next frame has begun
    // Its picture is done, so its end is where the beam's timing puts the next frame's start.
    bool picture_done = false;
  };

  OpenView* ViewAt(pc::Nanos time);
  int PlaceNow();
  void Collect(const PortAccess& access, OpenView& open);
  void Close(OpenView& open, pc::Nanos end);
  void HandOver(FrameView& view);

  Wanted wanted_;
  Collected collected_;
  pc::Vga* vga_ = nullptr;
  const pc::ProgramPlaces* program_places_ = nullptr;
  // Every place the collected marks came from, numbered over the run; each frame handed over
  // takes its own.
  CodePlaces places_;
  std::optional<PortDecoder> decoder_;
  std::deque<OpenView> open_;
  // The read run that the next identical read extends: its view and mark.
  OpenView* run_view_ = nullptr;
  std::size_t run_mark_ = 0;
  const SceneTimeline* scenes_ = nullptr;
};

}  // namespace host
