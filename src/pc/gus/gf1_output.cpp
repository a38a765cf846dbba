// The card's output stream on the machine's clock: frame n falls at a fixed time, frames are mixed
// as soon as anything could change what they hold, and the sink gets them in batches.
#include <algorithm>

#include "pc/gus/gf1.h"
#include "pc/gus/gf1_mix.h"
#include "pc/gus/gf1_volume.h"

namespace pc {

namespace {

constexpr int kBlockFrames = 256;
// About 5.8 ms at 44.1 kHz: the sink hears from the card this often, port accesses or none.
constexpr std::int64_t kDeliveryFrames = 256;
// In the mix an 8-bit sample stands 512 times its value (the interpolation's 9 fraction bits),
// times a gain with gf1::kGainFractionBits; at unit gain it leaves at 256 times its value.
constexpr int kMixToOutputShift = gf1::kGainFractionBits + 1;
// Of a block that is taken only later, the frames mixed all the same at its end: whoever begins to
// take the sound at a time resamples it from the frame or two before that time on, and those lie
// among the last frames the card made by then.
constexpr int kJoinFrames = 8;

std::int16_t Saturate(std::int64_t mixed) {
  return static_cast<std::int16_t>(
      std::clamp<std::int64_t>(mixed >> kMixToOutputShift, -32768, 32767));
}

}  // namespace

Gf1::Gf1(Clock& clock, std::uint16_t base)
    : clock_(clock),
      base_(base),
      delivery_timer_([this](Nanos) { OnDeliveryDue(); }, TimerReach::kQuiet),
      dram_(gf1::kDramBytes + gf1::kDramReadAhead, 0),
      mix_(2 * kBlockFrames) {
  clock_.Add(delivery_timer_);
  anchor_time_ = clock_.now();
  rate_hz_ = gf1::OutputRateHz(active_voices());
  next_frame_time_ = FrameTime(0);
  ScheduleDelivery();
}

Gf1::~Gf1() {
  clock_.Remove(delivery_timer_);
}

void Gf1::AttachAudioSink(AudioSink* sink) {
  Flush();
  sink_ = sink;
}

void Gf1::Flush() {
  RenderUpToNow();
  Deliver();
}

Nanos Gf1::FrameTime(std::int64_t frame) const {
  return TickTime(anchor_time_, static_cast<std::uint64_t>(frame - anchor_frame_), kNanosPerSecond,
                  rate_hz_);
}

void Gf1::RenderUpTo(Nanos time) {
  const auto elapsed = static_cast<Uint128>(time - anchor_time_) * rate_hz_ / kNanosPerSecond;
  const std::int64_t due = anchor_frame_ + static_cast<std::int64_t>(elapsed) + 1;
  if (due > frames_rendered_) RenderFrames(due - frames_rendered_);
  next_frame_time_ = FrameTime(frames_rendered_);
}

void Gf1::RenderFrames(std::int64_t count) {
  while (count > 0) {
    const int frames = static_cast<int>(std::min<std::int64_t>(count, kBlockFrames));
    MixBlock(frames);
    frames_rendered_ += frames;
    count -= frames;
  }
}

// Held in reset the synthesiser stands still; with its DAC or the line out off it plays on unheard.
void Gf1::MixBlock(int frames) {
  const AudioSink::Taken taken = sink_ ? sink_->SoundTaken() : AudioSink::Taken::kNever;
  int unheard = 0;
  if (unheard_unmixed_ && taken == AudioSink::Taken::kNever) {
    unheard = frames;
  } else if (unheard_unmixed_ && taken == AudioSink::Taken::kLater) {
    unheard = std::max(0, frames - kJoinFrames);
  }
  if (reset_.is_running()) MixVoices(frames, unheard);
  if (sink_ == nullptr) return;
  const std::size_t at = pending_.size();
  const auto samples = 2 * static_cast<std::size_t>(frames);
  if (!audible()) {
    pending_.insert(pending_.end(), samples, 0);
    return;
  }
  const auto silent = 2 * static_cast<std::size_t>(unheard);
  pending_.resize(at + samples);
  std::fill_n(pending_.begin() + static_cast<std::ptrdiff_t>(at), silent, 0);
  for (std::size_t i = silent; i < samples; ++i) pending_[at + i] = Saturate(mix_[i]);
}

// The first `unheard` frames move the voices on without a mix.
void Gf1::MixVoices(int frames, int unheard) {
  const int voices = active_voices();
  std::fill(mix_.begin() + 2 * unheard, mix_.begin() + 2 * frames, 0);
  for (int v = 0; v < voices; ++v) {
    if (unheard > 0) voices_[v].Render(dram_.data(), nullptr, unheard);
    if (frames > unheard) {
      voices_[v].Render(dram_.data(), mix_.data() + 2 * unheard, frames - unheard);
    }
  }
}

void Gf1::Deliver() {
  if (sink_ != nullptr && !pending_.empty()) sink_->Audio(pending_, rate_hz_);
  pending_.clear();
}

void Gf1::ScheduleDelivery() {
  clock_.Schedule(delivery_timer_, FrameTime(frames_rendered_ + kDeliveryFrames - 1));
}

void Gf1::OnDeliveryDue() {
  RenderUpTo(clock_.now());
  Deliver();
  ScheduleDelivery();
}

// A new voice count starts a new frame clock: the last frame made counts as now, the next one
// follows a period of the new rate later.
void Gf1::Reanchor(std::uint32_t rate_hz) {
  anchor_time_ = clock_.now();
  anchor_frame_ = frames_rendered_ - 1;
  rate_hz_ = rate_hz;
  next_frame_time_ = FrameTime(frames_rendered_);
  ScheduleDelivery();
}

}  // namespace pc
