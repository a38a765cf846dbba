// What a run made, as the tests compare it with the native build's: the XXH3-64 of every frame's
// RGB bytes, as the frame log writes them, and one XXH3-64 over the whole sound stream as the
// listeners get it (16-bit little-endian stereo at 44100 Hz), which is a WAV file's data chunk.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <vector>

#include "host/core/frame_hasher.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"

namespace web {

class RunHashes : public pc::FrameSink, public pc::AudioSink {
 public:
  RunHashes();
  ~RunHashes() override;
  RunHashes(const RunHashes&) = delete;
  RunHashes& operator=(const RunHashes&) = delete;

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override;
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;

  const std::vector<std::uint64_t>& frame_hashes() const { return frames_; }
  std::uint64_t sound_hash() const { return XXH3_64bits_digest(sound_); }
  std::uint64_t sound_frames() const { return sound_frames_; }

 private:
  host::FrameHasher hasher_;
  std::vector<std::uint64_t> frames_;
  XXH3_state_t* sound_;
  std::uint64_t sound_frames_ = 0;
};

}  // namespace web
