#include "web/page_run.h"

#include <chrono>
#include <utility>

#include "driver/intro.h"
#include "driver/scenes.h"
#include "host/audio_feed.h"
#include "host/frame_dispatch.h"
#include "host/host_tick.h"
#include "host/stop_switch.h"
#include "pc/gus/gf1.h"
#include "pc/runtime.h"
#include "pc/vga/vga.h"
#include "web/page_wait.h"
#include "web/worklet_out.h"

namespace web {

namespace {

constexpr pc::Nanos kCardSlackNs = 2 * host::kHostTickNs;
// A run that does not wait for the listener still gives the page its turn this often.
constexpr auto kLongestBusy = std::chrono::milliseconds(40);
// How much of its lead the machine lets the listener take before it runs on.
constexpr pc::Nanos kRefillNs = 30'000'000;

// The still of a fast run: the pixels of one frame, kept.
class StillTaker : public pc::FrameSink {
 public:
  StillTaker(std::uint64_t frame, PageRunView& view) : frame_(frame), view_(view) {}
  bool WantsPixels(std::uint64_t number) const override { return number == frame_; }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    if (record.number != frame_ || rgb.empty()) return;
    view_.still.width = record.width;
    view_.still.height = record.height;
    view_.still.rgb.assign(rgb.begin(), rgb.end());
    view_.still_taken = true;
  }

 private:
  std::uint64_t frame_;
  PageRunView& view_;
};

class Run {
 public:
  Run(const PageRunSettings& s, host::Presentation& presentation, PageRunView& view)
      : settings_(s),
        presentation_(presentation),
        view_(view),
        scenes_(driver::kSceneNames.front()),
        frames_(machine_, stop_, scenes_, {{}, {}, s.start_at},
                [this](pc::Nanos time) { Started(time); }),
        audio_(s.start_at.has_value()),
        shown_(scenes_),
        tick_(machine_, [this](pc::Nanos now) { OnTick(now); }) {
    machine_.SetMarkSink(&scenes_);
    if (s.fast) {
      frames_.Add(&view.hashes);
      audio_.Add(&view.hashes);
      if (s.still_frame) {
        still_.emplace(*s.still_frame, view);
        frames_.Add(&*still_);
      }
    } else {
      frames_.Add(&view.frames);
      audio_.Add(&worklet_);
    }
    frames_.Add(&shown_);
    view.shown = &shown_;
    machine_.vga().AttachFrameSink(&frames_);
    if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(&audio_);
    machine_.dos().SetStandardOutput([](std::span<const std::uint8_t>) {});
  }

  ~Run() {
    view_.shown = nullptr;
    machine_.SetMarkSink(nullptr);
    machine_.vga().AttachFrameSink(nullptr);
    if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(nullptr);
  }

  int Execute() {
    intro::Intro program;
    pc::Runtime runtime(machine_);
    const int code = runtime.Execute(program);
    program_ended_ = true;
    ShowLastFrame();
    if (settings_.fast) {
      frames_.Remove(&view_.hashes);
      audio_.Remove(&view_.hashes);
    } else {
      while (!released_) machine_.RunFor(host::kHostTickNs);
    }
    CollectSound(machine_.clock().now());
    return code;
  }

 private:
  void Started(pc::Nanos time) {
    audio_.StartAt(time);
    presentation_.Rebase(time);
  }

  void OnTick(pc::Nanos now) {
    CollectSound(now);
    if (settings_.fast || !frames_.started()) {
      const auto wall = std::chrono::steady_clock::now();
      if (wall - last_turn_ > kLongestBusy) {
        GiveBrowserTurn(0);
        last_turn_ = std::chrono::steady_clock::now();
      }
      return;
    }
    for (const auto& [scan_code, ascii] : std::exchange(view_.keys, {})) {
      if (program_ended_) released_ = true;
      machine_.bios().PushKey(scan_code, ascii);
    }
    // Once the machine is a whole lead ahead, it waits until the listener has heard a good part
    // of that, so that the page is woken a few dozen times a second, not at every tick.
    if (now <= presentation_.Now() + host::kLeadNs) return;
    worklet_.Flush();
    for (;;) {
      const pc::Nanos presented = presentation_.Now();
      if (now <= presented + host::kLeadNs - kRefillNs) break;
      const pc::Nanos ahead = now - presented - (host::kLeadNs - kRefillNs);
      GiveBrowserTurn(static_cast<int>(ahead / 1'000'000 + 1));
    }
  }

  void ShowLastFrame() {
    const std::uint64_t frames = frames_.frames_begun();
    const pc::Nanos give_up = machine_.clock().now() + pc::kNanosPerSecond;
    while (frames_.frames_done() <= frames && machine_.clock().now() < give_up) {
      machine_.RunFor(100 * pc::kIoCycleNs);
    }
  }

  void CollectSound(pc::Nanos now) {
    pc::Nanos silent_until = now;
    if (pc::Gf1* card = machine_.gus()) {
      card->Flush();
      silent_until = now > kCardSlackNs ? now - kCardSlackNs : 0;
    }
    audio_.SilenceUntil(silent_until);
  }

  const PageRunSettings& settings_;
  host::Presentation& presentation_;
  PageRunView& view_;
  pc::Machine machine_;
  host::StopSwitch stop_;
  host::SceneTimeline scenes_;
  host::FrameDispatch frames_;
  host::AudioFeed audio_;
  WorkletOut worklet_;
  ShownFrames shown_;
  std::optional<StillTaker> still_;
  host::HostTick tick_;
  bool program_ended_ = false;
  bool released_ = false;
  std::chrono::steady_clock::time_point last_turn_ = std::chrono::steady_clock::now();
};

}  // namespace

int RunInPage(const PageRunSettings& settings, host::Presentation& presentation,
              PageRunView& view) {
  Run run(settings, presentation, view);
  return run.Execute();
}

}  // namespace web
