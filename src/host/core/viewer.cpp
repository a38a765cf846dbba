#include "host/core/viewer.h"

#include <algorithm>

#include "driver/scenes.h"

namespace host {

namespace {
// One frame of the 256-colour modes: 800 dots by 449 lines at 25.175 MHz.
constexpr pc::Nanos kFramePeriodNs = 800ull * 449 * pc::kNanosPerSecond / 25'175'000 + 1;
}  // namespace

Viewer::Viewer(RunSettings settings, ProgramFactory make_program,
               ProgramContextFactory make_context, const StopSwitch& stop,
               Presentation& presentation, PlayoutBuffer* sound, ViewerFrontEnd& front_end)
    : settings_(std::move(settings)),
      make_program_(std::move(make_program)),
      make_context_(std::move(make_context)),
      stop_(stop),
      presentation_(presentation),
      sound_(sound),
      front_end_(front_end) {
  MakeRun(settings_.script.start_at, settings_.replayed_keys);
}

void Viewer::MakeRun(const std::optional<StartPoint>& start, std::vector<TypedKey> keys) {
  RunSettings settings = settings_;
  settings.script.start_at = start;
  settings.replayed_keys = std::move(keys);
  current_ =
      std::make_unique<SteppedRun>(settings, make_program_, make_context_, stop_, listener());
  front_end_.Connect(current_->run());
}

void Viewer::RunStarted(pc::Machine& machine, pc::Nanos time) {
  presentation_.Rebase(time);
  // A frame is due once it is done: a run that begins paused (a jump made while paused) is held
  // on its first frame, as a step from its start would show it.
  if (paused_) presentation_.Step(kFramePeriodNs);
  front_end_.RunStarted(machine, time);
}

bool Viewer::Advance() {
  const bool going = current_->RunUntil(presentation_.Now() + lead_);
  if (current_->failure()) std::rethrow_exception(current_->failure());
  return going;
}

void Viewer::TypeKey(PcKey key) {
  current_->run().TypeKey(key);
}

void Viewer::Command(ViewerCommand command, const ShownPosition& shown) {
  switch (command) {
    case ViewerCommand::kPause:
      paused_ = !paused_;
      presentation_.SetPaused(paused_);
      break;
    case ViewerCommand::kStep:
      presentation_.Step(kFramePeriodNs);
      break;
    case ViewerCommand::kMute:
      muted_ = !muted_;
      if (sound_) sound_->SetMuted(muted_);
      break;
    case ViewerCommand::kNextScene:
    case ViewerCommand::kPreviousScene:
    case ViewerCommand::kPowerOn:
      if (const auto jump = Target(command, shown)) JumpTo(*jump);
      break;
    default:
      break;
  }
}

std::optional<Viewer::Jump> Viewer::Target(ViewerCommand command, const ShownPosition& shown) {
  if (command == ViewerCommand::kPowerOn) return Jump{};
  const auto& scenes = run().scenes().scenes();
  const auto at_scene = [&](std::size_t i) {
    if (i == 0) return Jump{};  // the first scene begins at power-on
    return Jump{StartPoint{{}, scenes[i].first_frame}, scenes[i].start_time, scenes[i].name,
                scenes[i].start_time};
  };
  if (scenes.empty())
    return command == ViewerCommand::kPreviousScene ? std::optional(Jump{}) : std::nullopt;
  // The scene of the frame on screen, which the machine, running ahead, may have left.
  std::size_t at = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].first_frame <= shown.frame) at = i;
  }
  if (command == ViewerCommand::kPreviousScene) {
    const bool just_begun = shown.time < scenes[at].start_time + kPreviousWithinNs;
    return at_scene(just_begun && at > 0 ? at - 1 : at);
  }
  if (at + 1 < scenes.size()) return at_scene(at + 1);
  // A scene not reached yet: by its name, the one after the scene on screen; every key typed so
  // far comes before it.
  const auto here = std::find(driver::kSceneNames.begin(), driver::kSceneNames.end(),
                              std::string_view(scenes[at].name));
  if (here == driver::kSceneNames.end() || here + 1 == driver::kSceneNames.end()) {
    return std::nullopt;
  }
  return Jump{StartPoint{std::string(*(here + 1)), 0}, run().machine().clock().now() + 1,
              std::string(*(here + 1)), 0};
}

void Viewer::JumpToFrame(std::uint64_t frame) {
  Jump jump{std::nullopt, FrameBeginTime(frame), {}, 0};
  if (frame > 0) jump.start = StartPoint{{}, frame};
  JumpTo(jump);
}

// Within a scene every frame lasts as long as the first.
pc::Nanos Viewer::FrameBeginTime(std::uint64_t frame) {
  for (const SceneTimeline::Scene& s : run().scenes().scenes()) {
    if (frame >= s.first_frame && frame <= s.last_frame) {
      return s.start_time + (frame - s.first_frame) * kFramePeriodNs;
    }
  }
  return run().machine().clock().now() + 1;
}

void Viewer::JumpTo(const Jump& jump) {
  std::vector<TypedKey> keys;
  for (const TypedKey& k : run().typed_keys()) {
    if (k.time < jump.keys_before) keys.push_back(k);
  }
  current_.reset();
  front_end_.Dropped();
  ++jumps_;
  going_ = jump;
  MakeRun(jump.start, std::move(keys));
}

std::optional<JumpProgress> Viewer::jump() {
  if (going_ && (!going_->start || run().started())) going_.reset();
  if (!going_) return std::nullopt;
  return JumpProgress{going_->to, run().machine().clock().now(), going_->lands_at};
}

}  // namespace host
