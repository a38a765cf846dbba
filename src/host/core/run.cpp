#include "host/core/run.h"

#include "driver/scenes.h"
#include "pc/fault.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"

namespace host {

namespace {
// How far the card's output may lag behind the clock before the gap is taken for silence.
constexpr pc::Nanos kCardSlackNs = 2 * kHostTickNs;
}  // namespace

Run::Run(const RunSettings& settings, const StopSwitch& stop, RunListener& listener)
    : session_stop_(stop),
      listener_(listener),
      machine_(settings.machine),
      scenes_(driver::kSceneNames.front()),
      frames_(
          machine_, own_stop_, scenes_, settings.script, [this](pc::Nanos time) { Started(time); },
          [this] { StopPoint(); }),
      audio_(/*held=*/settings.script.start_at.has_value()),
      tick_(machine_, [this](pc::Nanos now) { OnTick(now); }),
      replayed_(settings.replayed_keys),
      hold_for_a_key_(settings.hold_last_screen_for_a_key),
      hold_for_(settings.hold_last_screen_for) {
  machine_.dos().SetStandardOutput(settings.standard_output);
  machine_.dos().SetStandardError(settings.standard_error);
  machine_.SetMarkSink(&scenes_);
  machine_.vga().AttachFrameSink(&frames_);
  if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(&audio_);
}

Run::~Run() {
  machine_.SetMarkSink(nullptr);
  machine_.SetIoTrace(nullptr);
  machine_.vga().AttachFrameSink(nullptr);
  if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(nullptr);
}

int Run::Execute(pc::Program& program) {
  pc::Runtime runtime(machine_);
  const pc::Execution execution = runtime.Execute(program);
  // The session made sure the program loads in this machine before it made the run.
  if (execution.end == pc::Execution::End::kNotLoaded) throw pc::Fault(execution.error);
  // A stopped run leaves its reason on the switch for the caller to act on.
  int code = 0;
  if (execution.end == pc::Execution::End::kExited) {
    code = execution.exit_code;
    program_ended_ = true;
    ShowLastFrame();
    if (!own_stop_.leaving()) listener_.ProgramEnded(machine_);
    HoldLastScreen();
  }
  if (own_stop_.leaving()) audio_.Close();
  CollectSound(machine_.clock().now());
  end_time_ = machine_.clock().now();
  return code;
}

void Run::TypeKey(PcKey key) {
  std::lock_guard lock(keys_mutex_);
  pending_keys_.push_back(key);
}

std::vector<TypedKey> Run::typed_keys() {
  std::lock_guard lock(keys_mutex_);
  return typed_;
}

// Everything the run passes on begins here: at power-on, or where the start point put it.
void Run::Started(pc::Nanos time) {
  audio_.StartAt(time);
  listener_.RunStarted(machine_, time);
}

// At a clock event: a stop asked for (of the run, or of the session) ends the run here. While the
// program runs, it leaves the program (the runtime's Execute returns it as stopped); once the
// program has ended, the last screen is held no longer.
void Run::StopPoint() {
  if (const StopReason asked = session_stop_.requested(); asked != StopReason::kNone) {
    own_stop_.Request(asked);
  }
  if (own_stop_.TakeStop() && !program_ended_) throw pc::ProgramStop{};
}

void Run::OnTick(pc::Nanos now) {
  StopPoint();
  if (own_stop_.leaving()) return;
  CollectSound(now);
  std::vector<PcKey> keys;
  {
    std::lock_guard lock(keys_mutex_);
    for (; next_replayed_ < replayed_.size() && replayed_[next_replayed_].time <= now;
         ++next_replayed_) {
      keys.push_back(replayed_[next_replayed_].key);
    }
    keys.insert(keys.end(), pending_keys_.begin(), pending_keys_.end());
    pending_keys_.clear();
    for (const PcKey& key : keys) typed_.push_back({now, key});
  }
  for (const PcKey& key : keys) {
    if (program_ended_) released_ = true;
    machine_.bios().PushKey(key.scan_code, key.ascii);
  }
  listener_.Tick(now);
  StopPoint();
}

// The display goes on until a whole frame has been drawn after the program ended, so that the
// last frame of a run shows all of what the program left on the screen (the end screen), not
// only the lines the beam reached after it was written.
void Run::ShowLastFrame() {
  const std::uint64_t frames = frames_.frames_begun();
  const pc::Nanos give_up = machine_.clock().now() + pc::kNanosPerSecond;
  while (frames_.frames_done() <= frames && machine_.clock().now() < give_up &&
         !own_stop_.leaving()) {
    machine_.RunFor(100 * pc::kIoCycleNs);
  }
}

// The machine runs on, halted as at the DOS prompt, with the screen as the program left it and
// its cursor blinking: in the window until a key or a close, in a video for five seconds.
void Run::HoldLastScreen() {
  if (hold_for_a_key_) {
    while (!released_ && !own_stop_.leaving()) machine_.RunFor(kHostTickNs);
  } else if (hold_for_ > 0 && !own_stop_.leaving()) {
    machine_.RunFor(hold_for_);
  }
}

// A card that falls silent (held in reset, or not yet able to play) still leaves a sound track
// as long as the run, which the window's clock and the video's length rely on.
void Run::CollectSound(pc::Nanos now) {
  pc::Nanos silent_until = now;
  if (pc::Gf1* card = machine_.gus()) {
    card->Flush();
    silent_until = now > kCardSlackNs ? now - kCardSlackNs : 0;
  }
  audio_.SilenceUntil(silent_until);
}

}  // namespace host
