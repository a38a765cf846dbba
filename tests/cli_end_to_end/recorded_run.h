// Whole runs of the built latchwork, kept with their frame log and sound once per option set, so
// every test of a process reads the same run.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/end_screen.h"
#include "host/host_test_support.h"

namespace cli_test {

// One line of --frame-log.
struct FrameEntry {
  std::int64_t time_ns = 0;
  std::string scene;
  int width = 0;
  int height = 0;
  bool graphics = false;
  bool chain4 = false;
  int start_address = 0;
  int pel_panning = 0;
  int line_compare = 0;
  int max_scan_line = 0;
  bool screen_off = false;
  std::uint64_t hash = 0;
};

namespace detail {

// The text right after `"key":` in one JSON object of the log.
inline const char* ValueOf(const std::string& line, const char* key) {
  const std::string tag = std::string("\"") + key + "\":";
  const auto at = line.find(tag);
  return at == std::string::npos ? "" : line.c_str() + at + tag.size();
}

inline std::string StringOf(const std::string& line, const char* key) {
  const char* at = ValueOf(line, key);
  if (*at != '"') return {};
  const char* end = std::strchr(at + 1, '"');
  return end ? std::string(at + 1, end) : std::string{};
}

inline int IntOf(const std::string& line, const char* key) {
  return static_cast<int>(std::strtol(ValueOf(line, key), nullptr, 10));
}

inline bool BoolOf(const std::string& line, const char* key) {
  return std::string_view(ValueOf(line, key)).starts_with("true");
}

}  // namespace detail

inline std::vector<FrameEntry> ParseFrameLog(const std::string& text) {
  std::vector<FrameEntry> frames;
  std::size_t begin = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       begin = end + 1, end = text.find('\n', begin)) {
    const std::string line = text.substr(begin, end - begin);
    using namespace detail;
    frames.push_back({
        .time_ns = std::strtoll(ValueOf(line, "time_ns"), nullptr, 10),
        .scene = StringOf(line, "scene"),
        .width = IntOf(line, "width"),
        .height = IntOf(line, "height"),
        .graphics = BoolOf(line, "graphics"),
        .chain4 = BoolOf(line, "chain4"),
        .start_address = IntOf(line, "start_address"),
        .pel_panning = IntOf(line, "pel_panning"),
        .line_compare = IntOf(line, "line_compare"),
        .max_scan_line = IntOf(line, "max_scan_line"),
        .screen_off = BoolOf(line, "screen_off"),
        .hash = std::strtoull(ValueOf(line, "hash") + 1, nullptr, 16),
    });
  }
  return frames;
}

struct RecordedRun {
  host_test::BinaryRun process;
  std::vector<FrameEntry> frames;
  std::string wav;  // the whole file; empty unless asked for
};

// Where the run's standard output goes: a file (as `> file` in a shell) or a pipe.
enum class StandardOutput { kFile, kPipe };

// Standard error is left out: the host's own messages are not what these tests read.
inline host_test::BinaryRun RunIntoPipe(const std::string& arguments) {
  host_test::BinaryRun run;
  FILE* pipe = ::popen(("'" LATCHWORK_BINARY "' " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    run.standard_output.append(chunk, n);
  }
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each option set runs once per process, whatever number of suites ask for it.
inline const RecordedRun& Recorded(const std::string& options, bool with_wav = false,
                                   StandardOutput output = StandardOutput::kFile) {
  static std::map<std::tuple<std::string, bool, StandardOutput>, RecordedRun> runs;
  const auto key = std::make_tuple(options, with_wav, output);
  if (const auto found = runs.find(key); found != runs.end()) return found->second;
  host_test::TempDir dir;
  std::string arguments = "--headless " + options + " --frame-log '" + (dir / "frames.jsonl") + "'";
  if (with_wav) arguments += " --wav '" + (dir / "run.wav") + "'";
  RecordedRun run;
  run.process =
      output == StandardOutput::kPipe ? RunIntoPipe(arguments) : host_test::RunLatchwork(arguments);
  run.frames = ParseFrameLog(host_test::ReadFile(dir / "frames.jsonl"));
  if (with_wav) run.wav = host_test::ReadFile(dir / "run.wav");
  return runs.emplace(key, std::move(run)).first->second;
}

// What the intro writes on its way out: its lines, each with CR LF.
inline std::string EndScreenBytes() {
  std::string bytes;
  for (const std::string_view line : driver::EndScreenText()) (bytes += line) += "\r\n";
  return bytes;
}

// The option sets the tests share.
inline const RecordedRun& RunWithCard() {
  return Recorded("", /*with_wav=*/true);
}
// Its standard output goes through a pipe, the card run's into a file.
inline const RecordedRun& RunWithoutCard() {
  return Recorded("--no-sound-card", false, StandardOutput::kPipe);
}
// Frame 1500 lies in the lens scene, well before the scroll.
inline const RecordedRun& RunWithEarlyKey() {
  return Recorded("--key-at 1500");
}

}  // namespace cli_test
