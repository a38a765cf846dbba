/*
 * Writes one JSON line per frame, with its display registers and a hash of its pixels, to the
 * stream of a pending file. Both frame callbacks meet in FrameDoneVersioned, which gets the hash
 * from the member hasher, has FrameLogLine build the text and then adds the line end. FrameHash
 * stands outside that path and hashes a whole frame without keeping any state.
 */
#include "host/recordings/frame_log.h"

#include <xxh_x86dispatch.h>
#include <xxhash.h>

#include <cinttypes>
#include <cstdio>

namespace host {

namespace {
const char* Bool(bool value) {
  return value ? "true" : "false";
}
}  // namespace

std::uint64_t FrameHash(std::span<const std::uint8_t> rgb) {
  // The run-time dispatch picks the widest vector unit the processor has: AVX2 hashes a frame in
  // about a third of the time SSE2 takes.
  return XXH3_64bits_dispatch(rgb.data(), rgb.size());
}

std::string FrameLogLine(const pc::FrameRecord& r, std::string_view scene, std::uint64_t hash) {
  char line[320];
  // The scene is printed by its length because a string_view need not end in a zero byte. The hash
  // is padded to 16 digits, so 0xab comes out as 00000000000000ab.
  const int n = std::snprintf(
      line, sizeof line,
      "{\"frame\":%" PRIu64 ",\"time_ns\":%" PRIu64
      ",\"scene\":\"%.*s\",\"width\":%d,\"height\":%d,\"graphics\":%s,\"chain4\":%s,"
      "\"start_address\":%u,\"pel_panning\":%u,\"line_compare\":%u,\"max_scan_line\":%u,"
      "\"screen_off\":%s,\"hash\":\"%016" PRIx64 "\"}",
      r.number, r.time, static_cast<int>(scene.size()), scene.data(), r.width, r.height,
      Bool(r.graphics), Bool(r.chain4), unsigned{r.start_address}, unsigned{r.pel_panning},
      unsigned{r.line_compare}, unsigned{r.max_scan_line}, Bool(r.screen_off), hash);
  return std::string(line, static_cast<std::size_t>(n));
}

std::unique_ptr<FrameLog> FrameLog::Create(std::unique_ptr<PendingFile> file) {
  if (!file) return nullptr;
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<FrameLog>(new FrameLog(std::move(file)));
}

void FrameLog::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  FrameDoneVersioned(record, rgb, {});
}

void FrameLog::FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                                  std::span<const std::uint32_t> row_versions) {
  const std::string line = FrameLogLine(record, scenes_ ? scenes_->current() : std::string_view{},
                                        hasher_.Hash(rgb, row_versions));
  std::fwrite(line.data(), 1, line.size(), file_->stream());
  std::fputc('\n', file_->stream());
}

}  // namespace host
