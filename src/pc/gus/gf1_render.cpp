// The voice engine: what one voice does per output sample, done a segment at a time. A segment
// ends where something changes (a sample boundary, a volume ramp update or the block's end), so
// within it the volume, the pan and the direction are fixed and the mixing loop has no branches.
#include <algorithm>
#include <limits>

#include "pc/gus/gf1_mix.h"
#include "pc/gus/gf1_voice.h"
#include "pc/gus/gf1_volume.h"

namespace pc::gf1 {

namespace {

constexpr int kNoBoundary = std::numeric_limits<int>::max();

int CeilDiv(std::uint32_t distance, std::uint32_t step) {
  const std::uint32_t samples = (distance + step - 1) / step;
  return samples > static_cast<std::uint32_t>(kNoBoundary) ? kNoBoundary
                                                           : static_cast<int>(samples);
}

// 16-bit voices address words; the GF1 keeps address bits 19-18 as the 256 KB bank and doubles
// the rest, so a 16-bit sample never straddles a bank.
std::int32_t Sample16(const std::uint8_t* dram, std::uint32_t word_address) {
  const std::uint32_t byte_address = (word_address & 0xC0000) | ((word_address & 0x1FFFF) << 1);
  const auto lo = dram[byte_address & kDramAddressMask];
  const auto hi = dram[(byte_address + 1) & kDramAddressMask];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

}  // namespace

// Unheard (no mix), a voice still walks its samples and ramps its volume segment by segment, so
// that its address, its volume and its interrupts come out as the mixed walk leaves them.
void Voice::Render(const std::uint8_t* dram, std::int64_t* mix, int frames) {
  while (frames > 0) {
    int segment = frames;
    const bool ramping = !ramp_.is_stopped();
    if (ramping) segment = std::min(segment, SamplesToRampUpdate());
    if (!control_.is_stopped()) {
      const int to_boundary = SamplesToBoundary();
      segment = std::min(segment, to_boundary);
      if (mix != nullptr) MixSegment(dram, mix, segment);
      const std::int64_t travel = std::int64_t{segment} * (frequency_ >> 1);
      const std::int64_t position =
          control_.is_decreasing() ? position_ - travel : position_ + travel;
      if (segment != to_boundary) {
        position_ = static_cast<std::uint32_t>(position) & kPositionMask;
      } else if (control_.is_decreasing()) {
        CrossBackwardBoundary(position);
      } else {
        CrossForwardBoundary(position);
      }
    }
    if (ramping) {
      samples_to_ramp_update_ -= static_cast<std::uint32_t>(segment);
      if (samples_to_ramp_update_ == 0) {
        StepRamp();
        samples_to_ramp_update_ = ramp_rate_.samples_per_update();
      }
    }
    if (mix != nullptr) mix += 2 * segment;
    frames -= segment;
  }
}

int Voice::SamplesToRampUpdate() const {
  return static_cast<int>(std::max<std::uint32_t>(samples_to_ramp_update_, 1));
}

// Samples until the address reaches the end (going up) or the loop start (going down). Each
// output sample is taken at the address before it advances, so a boundary is seen one advance
// after the last sample in front of it.
int Voice::SamplesToBoundary() const {
  const std::uint32_t step = frequency_ >> 1;
  const bool rolls_on = ramp_.rolls_over() && !control_.loops();
  if (control_.is_decreasing()) {
    if (position_ <= loop_start_) return rolls_on ? kNoBoundary : 1;
    return step == 0 ? kNoBoundary : CeilDiv(position_ - loop_start_, step);
  }
  if (position_ >= loop_end_) return rolls_on ? kNoBoundary : 1;
  return step == 0 ? kNoBoundary : CeilDiv(loop_end_ - position_, step);
}

void Voice::MixSegment(const std::uint8_t* dram, std::int64_t* mix, int frames) const {
  const GainTables& gains = Gains();
  const std::uint64_t volume = gains.volume[volume_];
  const auto left = static_cast<std::int64_t>((volume * gains.left[pan_]) >> kGainFractionBits);
  const auto right = static_cast<std::int64_t>((volume * gains.right[pan_]) >> kGainFractionBits);
  const std::uint32_t speed = frequency_ >> 1;
  // Going down the position only ever shrinks towards the loop start within a segment, so
  // unsigned wrap-around arithmetic with the negated step is exact.
  const std::uint32_t step = control_.is_decreasing() ? 0u - speed : speed;
  std::uint32_t position = position_;
  if (control_.is_16bit()) {
    for (int i = 0; i < frames; ++i, position += step) {
      const std::uint32_t address = position >> kPositionFractionBits;
      const std::int32_t s0 = Sample16(dram, address);
      const std::int32_t s1 = Sample16(dram, address + 1);
      const auto fraction = static_cast<std::int32_t>(position & kPositionFractionMask);
      // Scaled to match the 8-bit path: twice the sample value.
      const std::int32_t s = ((s0 << kPositionFractionBits) + (s1 - s0) * fraction) >> 8;
      mix[2 * i] += s * left;
      mix[2 * i + 1] += s * right;
    }
    return;
  }
  kMix8Bit({dram, mix, frames, position, step, left, right});
}

void Voice::CrossForwardBoundary(std::int64_t position) {
  const std::int64_t overshoot = position - loop_end_;
  std::int64_t next = position;
  if (control_.loops()) {
    if (control_.is_bidirectional()) {
      control_.bits |= VoiceControl::kDecreasing;
      next = loop_end_ - overshoot;
    } else {
      next = loop_start_ + overshoot;
    }
  } else if (!ramp_.rolls_over()) {
    control_.bits |= VoiceControl::kStopped;
    next = loop_end_;
  }
  position_ = static_cast<std::uint32_t>(next) & kPositionMask;
  if (control_.irq_enabled()) control_.bits |= VoiceControl::kIrqPending;
}

void Voice::CrossBackwardBoundary(std::int64_t position) {
  const std::int64_t undershoot = std::int64_t{loop_start_} - position;
  std::int64_t next = position;
  if (control_.loops()) {
    if (control_.is_bidirectional()) {
      control_.bits &= static_cast<std::uint8_t>(~VoiceControl::kDecreasing);
      next = loop_start_ + undershoot;
    } else {
      next = loop_end_ - undershoot;
    }
  } else if (!ramp_.rolls_over()) {
    control_.bits |= VoiceControl::kStopped;
    next = loop_start_;
  }
  position_ = static_cast<std::uint32_t>(next) & kPositionMask;
  if (control_.irq_enabled()) control_.bits |= VoiceControl::kIrqPending;
}

// The ramp moves the 12-bit volume between ramp start and ramp end (their 8 bits are the
// volume's upper 8) and stops, starts over or turns round when it gets there.
void Voice::StepRamp() {
  const int low = ramp_start_ << 4;
  const int high = ramp_end_ << 4;
  const int increment = ramp_rate_.increment();
  int volume = volume_;
  bool at_bound = false;
  if (ramp_.is_decreasing()) {
    volume -= increment;
    if (volume <= low) {
      at_bound = true;
      const int undershoot = low - volume;
      if (!ramp_.loops()) {
        volume = low;
        ramp_.bits |= RampControl::kStopped;
      } else if (ramp_.is_bidirectional()) {
        ramp_.bits &= static_cast<std::uint8_t>(~RampControl::kDecreasing);
        volume = low + undershoot;
      } else {
        volume = high - undershoot;
      }
    }
  } else {
    volume += increment;
    if (volume >= high) {
      at_bound = true;
      const int overshoot = volume - high;
      if (!ramp_.loops()) {
        volume = high;
        ramp_.bits |= RampControl::kStopped;
      } else if (ramp_.is_bidirectional()) {
        ramp_.bits |= RampControl::kDecreasing;
        volume = high - overshoot;
      } else {
        volume = low + overshoot;
      }
    }
  }
  volume_ = static_cast<std::uint16_t>(std::clamp(volume, 0, kVolumeSteps - 1));
  if (at_bound && ramp_.irq_enabled()) ramp_.bits |= RampControl::kIrqPending;
}

}  // namespace pc::gf1
