/*
 * Picks the video format from the end of the name alone: "CLIP.MP4" gives kMp4, "clip.avi" none.
 */
#include "host/recordings/recording_request.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // Without this test a short text would make the iterator below step before its beginning.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}
}  // namespace

std::optional<VideoFormat> VideoFormatOf(std::string_view path) {
  if (EndsWithIgnoringCase(path, ".mp4")) return VideoFormat::kMp4;
  if (EndsWithIgnoringCase(path, ".mkv")) return VideoFormat::kMkv;
  if (EndsWithIgnoringCase(path, ".webm")) return VideoFormat::kWebm;
  return std::nullopt;
}

}  // namespace host
