#include "web/run_hashes.h"

namespace web {

RunHashes::RunHashes() : sound_(XXH3_createState()) {
  XXH3_64bits_reset(sound_);
}

RunHashes::~RunHashes() {
  XXH3_freeState(sound_);
}

void RunHashes::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  FrameDoneVersioned(record, rgb, {});
}

void RunHashes::FrameDoneVersioned(const pc::FrameRecord&, std::span<const std::uint8_t> rgb,
                                   std::span<const std::uint32_t> row_versions) {
  frames_.push_back(hasher_.Hash(rgb, row_versions));
}

// WebAssembly is little-endian, as the WAV file's samples are.
void RunHashes::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  XXH3_64bits_update(sound_, frames.data(), frames.size_bytes());
  sound_frames_ += frames.size() / 2;
}

}  // namespace web
