#include "host/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "driver/scenes.h"
#include "host/build_commit.h"
#include "host/core/viewer_keys.h"
#include "host/files/quoted_path.h"

namespace host {

namespace {

constexpr int kMaxScale = 8;
// Frame numbers as the frames' file names write them, in six digits: the intro's own run ends
// at frame 14449, and the largest number still leaves room for one past the last.
constexpr std::uint64_t kLastFrameNumber = 999'999;

// A whole number in decimal, leading zeros and all ("0640" is 640, not an octal 416).
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseFrameNumber(std::string_view text) {
  const auto value = ParseWholeNumber(text);
  return value && *value <= kLastFrameNumber ? value : std::nullopt;
}

// The base port as the card's jumpers and manual write it: 240, 240h or 0x240.
std::optional<std::uint16_t> ParseCardPort(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.remove_suffix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < 0x200 || value > 0x280 || value % 0x10 != 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// N:FILE or N-M:DIR, M not below N.
std::optional<BeamViewRequest> ParseBeamView(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  const std::string_view frames = text.substr(0, colon);
  BeamViewRequest request;
  request.path = std::string(text.substr(colon + 1));
  const auto dash = frames.find('-');
  const auto first = ParseFrameNumber(frames.substr(0, dash));
  if (!first) return std::nullopt;
  request.first = request.last = *first;
  if (dash != std::string_view::npos) {
    const auto last = ParseFrameNumber(frames.substr(dash + 1));
    if (!last || *last < *first) return std::nullopt;
    request.last = *last;
    request.directory = true;
  }
  return request;
}

std::string SceneList() {
  std::string names;
  for (std::string_view name : driver::kSceneNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// A scene by its name, or a frame by its number.
std::optional<StartPoint> ParseStartPoint(std::string_view text) {
  for (std::string_view name : driver::kSceneNames) {
    if (text == name) return StartPoint{std::string(name), 0};
  }
  if (const auto frame = ParseFrameNumber(text)) return StartPoint{{}, *frame};
  return std::nullopt;
}

// The value as the user typed it, quoted so that an empty one shows, and one that holds a line
// end or another control character keeps the message on one line.
std::string Quoted(const std::string& text) {
  return QuotedPath(text);
}

// Every option that names a file or a directory refuses an empty name rather than take it for
// "none".
std::string NonEmptyPath(const std::string& path) {
  return path.empty() ? "expected a path, not an empty string" : "";
}

std::string FrameNumberRange() {
  return "a frame number from 0 to " + std::to_string(kLastFrameNumber);
}

std::string FrameNumber(const std::string& text) {
  return ParseFrameNumber(text) ? "" : "expected " + FrameNumberRange() + ", not " + Quoted(text);
}

// The intro's own length, from its first frame to the first frame of its end screen.
constexpr const char* kRunLength = "3 min 26 s";

std::string Indented(const std::string& lines) {
  std::string out;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    out += "  " + lines.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

// Every number on the command line is checked as text first, so that a word where a number
// belongs is named with the option and the range it must lie in.
CLI::Validator WholeNumber(std::uint64_t lowest, std::uint64_t highest) {
  return CLI::Validator(
      [=](const std::string& text) -> std::string {
        const auto value = ParseWholeNumber(text);
        if (value && *value >= lowest && *value <= highest) return {};
        return "expected a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + ", not " + Quoted(text);
      },
      "", "");
}

constexpr const char* kWatching = "Watching";
constexpr const char* kRecording = "Recording";
constexpr const char* kInspecting = "Inspecting";
constexpr const char* kTheMachine = "The machine";

std::string HelpFooter() {
  return "Keys in the window (every other key goes to the PC's keyboard):\n" +
         Indented(ViewerKeyTable()) + "\nThe intro runs for " + kRunLength +
         " of machine time, then holds its end screen in the window until a key or a close.\n";
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// CLI11's words for a value missing, a value too many and a word nobody takes, said as what is
// wrong and what is wanted; its other messages (our own checks among them) stand as they are.
std::string InOurWords(const CLI::ParseError& e, const CLI::App& app) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::string word = what.substr(what.rfind(": ") + 2);
    return word.starts_with("-")
               ? Quoted(word) + " is not an option of latchwork"
               : Quoted(word) + " is not an option, nor the value of one: each takes one value";
  }
  const auto colon = what.find(": ");
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr || colon == std::string::npos) {
    return what;
  }
  const std::string name = what.substr(0, colon);
  const CLI::Option* option = app.get_option_no_throw(name);
  const std::string wanted = option ? option->get_type_name() : "value";
  if (what.find(" missing") != std::string::npos) return name + " needs a value (" + wanted + ")";
  if (const auto given = what.find("received "); given != std::string::npos) {
    return name + " takes one value (" + wanted + "), given " + what.substr(given + 9) + " times";
  }
  return what;
}

ParsedCommandLine Refuse(const std::string& why) {
  ParsedCommandLine result;
  result.exit_code = kExitUsage;
  result.standard_error = "latchwork: " + OneLine(why) + " (see --help)\n";
  return result;
}

// The debugging aid stays out of the help, and CLI11 names a hidden option nowhere in its
// messages, so it is taken off the command line here; the rest goes to CLI11 in `rest`.
bool TakeStopAfterFrames(int argc, const char* const* argv, std::optional<std::uint64_t>& frames,
                         std::vector<const char*>& rest, std::string& error) {
  constexpr std::string_view kName = "--stop-after-frames";
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i == 0 || !arg.starts_with(kName) ||
        (arg.size() > kName.size() && arg[kName.size()] != '=')) {
      rest.push_back(argv[i]);
      continue;
    }
    std::string value;
    if (arg.size() > kName.size()) {
      value = arg.substr(kName.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = std::string(kName) + ": expected a frame number from 1 to " +
              std::to_string(kLastFrameNumber);
      return false;
    }
    // Stopping as frame 0 begins would end the run before anything it records.
    frames = ParseFrameNumber(value);
    if (!frames || *frames == 0) {
      error = std::string(kName) + ": expected a frame number from 1 to " +
              std::to_string(kLastFrameNumber) + ", not " + Quoted(value);
      return false;
    }
  }
  return true;
}

// The first option given that only a run takes, or empty: the exports run nothing, and an
// option they would leave unused is refused rather than passed over.
std::string FirstRunOption(const CLI::App& app, const Options& o) {
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (option->count() == 0 || name == "--export-module" || name == "--export-assets") continue;
    return name;
  }
  return o.stop_after_frames ? "--stop-after-frames" : "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  std::vector<const char*> args;
  std::string stop_error;
  if (!TakeStopAfterFrames(argc, argv, o.stop_after_frames, args, stop_error)) {
    return Refuse(stop_error);
  }
  CLI::App app{"LATCHWORK: the intro on a model of the PC it was made for.", "latchwork"};
  app.set_version_flag(
      "--version", std::string("latchwork " LATCHWORK_VERSION " (commit ") + BuildCommit() + ")");
  app.get_formatter()->column_width(30);
  app.footer(HelpFooter());

  app.add_flag("--fullscreen", o.fullscreen, "Play full screen (F11 or Alt+Enter toggles it)")
      ->group(kWatching);
  std::string scale_text = std::to_string(o.scale);
  app.add_option("--scale", scale_text,
                 "Window size 320N x 240N, 4:3; also the size of --video and of stills")
      ->type_name("N")
      ->capture_default_str()
      ->check(WholeNumber(1, kMaxScale))
      ->group(kWatching);
  app.add_flag("--headless", o.headless, "No window, no audio device, full speed")
      ->group(kWatching);
  std::string start_text;
  app.add_option("--start-at", start_text,
                 "Begin the window and the recordings at a scene or a frame; what comes before "
                 "runs unseen")
      ->type_name("SCENE|N")
      ->check([](const std::string& text) -> std::string {
        return ParseStartPoint(text) ? ""
                                     : "expected a scene (" + SceneList() + ") or " +
                                           FrameNumberRange() + ", not " + Quoted(text);
      })
      ->group(kWatching);
  app.add_flag("--stats", o.stats,
               "At the end: frames shown and not shown, late frames, audio underruns, CPU")
      ->group(kWatching);

  app.add_option("--video", o.video_path, "Encode the run with its sound (.mp4, .mkv, .webm)")
      ->type_name("FILE")
      ->check(NonEmptyPath)
      ->check([](const std::string& path) -> std::string {
        return VideoFormatOf(path) ? "" : "the video file must end in .mp4, .mkv or .webm";
      })
      ->group(kRecording);
  app.add_option("--wav", o.wav_path, "The sound card's output as a 16-bit stereo WAV file")
      ->type_name("FILE")
      ->check(NonEmptyPath)
      ->group(kRecording);
  app.add_option("--frames", o.frames_dir, "Every displayed frame as DIR/frame-NNNNNN.png")
      ->type_name("DIR")
      ->check(NonEmptyPath)
      ->group(kRecording);
  std::vector<std::string> screenshots;
  app.add_option("--screenshot", screenshots, "Displayed frame N as a PNG file (repeatable)")
      ->type_name("N:FILE")
      ->check([](const std::string& shot) -> std::string {
        const auto colon = shot.find(':');
        if (colon == std::string::npos || colon + 1 == shot.size() ||
            !ParseFrameNumber(std::string_view(shot).substr(0, colon))) {
          return "expected N:FILE, " + FrameNumberRange() + " and a file name, not " + Quoted(shot);
        }
        return {};
      })
      ->group(kRecording);
  app.add_flag("--raw-stills", o.raw_stills,
               "Stills at the machine's own frame size (320 x 400, 720 x 400), not as the "
               "window shows them")
      ->group(kRecording);
  app.add_option("--export-module", o.export_module_path, "Write the song as a module file; no run")
      ->type_name("FILE")
      ->check(NonEmptyPath)
      ->group(kRecording);
  app.add_option("--export-assets", o.export_assets_dir, "Write every asset into DIR; no run")
      ->type_name("DIR")
      ->check(NonEmptyPath)
      ->group(kRecording);

  app.add_option("--frame-log", o.frame_log_path, "One JSON line per displayed frame")
      ->type_name("FILE")
      ->check(NonEmptyPath)
      ->group(kInspecting);
  app.add_option("--io-trace", o.io_trace_path, "One line per port access")
      ->type_name("FILE")
      ->check(NonEmptyPath)
      ->group(kInspecting);
  app.add_flag("--io-trace-places", o.io_trace_places,
               "Each line of --io-trace also says where in the intro's source the access was "
               "made: the file and line, and the chain of routines")
      ->group(kInspecting);
  std::vector<std::string> beam_views;
  app.add_option("--beam-view", beam_views,
                 "Frame N as a page with every port access where the beam was; N-M:DIR for a "
                 "page per frame (repeatable)")
      ->type_name("N:FILE")
      ->check([](const std::string& text) -> std::string {
        return ParseBeamView(text)
                   ? ""
                   : "expected N:FILE or N-M:DIR (frame numbers from 0 to " +
                         std::to_string(kLastFrameNumber) + ", M not below N), not " + Quoted(text);
      })
      ->group(kInspecting);
  app.add_flag("--list-scenes", o.list_scenes,
               "Print each scene's frames and times from a headless run")
      ->group(kInspecting);
  std::vector<std::string> key_frames;
  app.add_option("--key-at", key_frames, "Press a key as displayed frame N begins (repeatable)")
      ->type_name("N")
      ->check(FrameNumber)
      ->group(kInspecting);

  bool without_card = false;
  app.add_flag("--no-sound-card", without_card, "Run without a sound card")->group(kTheMachine);
  std::string port_text = "240";
  app.add_option("--sound-card-port", port_text,
                 "The sound card's base port: 200, 210, ..., 280 (hex)")
      ->type_name("HEX")
      ->capture_default_str()
      ->check([](const std::string& text) -> std::string {
        return ParseCardPort(text)
                   ? ""
                   : "expected one of 200, 210, ..., 280 (hex), not " + Quoted(text);
      })
      ->group(kTheMachine);
  std::string memory_text = std::to_string(o.memory_kb);
  app.add_option("--memory", memory_text, "Conventional memory in KB")
      ->type_name("KB")
      ->capture_default_str()
      ->check(WholeNumber(1, 640))
      ->group(kTheMachine);

  try {
    app.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, 0, app.help(), {}};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, 0, std::string(e.what()) + "\n", {}};
  } catch (const CLI::ParseError& e) {
    return Refuse(InOurWords(e, app));
  }

  o.scale = static_cast<int>(*ParseWholeNumber(scale_text));
  o.memory_kb = static_cast<std::uint32_t>(*ParseWholeNumber(memory_text));
  if (o.exports_content()) {
    if (const std::string run_option = FirstRunOption(app, o); !run_option.empty()) {
      return Refuse((o.export_module_path.empty() ? "--export-assets" : "--export-module") +
                    std::string(" writes the content without running the intro; ") + run_option +
                    " is for a run");
    }
  }
  for (const std::string& shot : screenshots) {
    const auto colon = shot.find(':');
    o.screenshots.push_back(
        {*ParseFrameNumber(std::string_view(shot).substr(0, colon)), shot.substr(colon + 1)});
  }
  for (const std::string& text : beam_views) o.beam_views.push_back(*ParseBeamView(text));
  for (const std::string& text : key_frames) o.key_at_frames.push_back(*ParseFrameNumber(text));
  if (without_card && app.count("--sound-card-port") > 0) {
    return Refuse(
        "--sound-card-port: a machine without a sound card (--no-sound-card) has no port");
  }
  o.sound_card_port = without_card ? std::nullopt : ParseCardPort(port_text);
  // Pages alone need the run only until their last frame is over.
  if (!o.beam_views.empty() && !o.stop_after_frames && o.video_path.empty() &&
      o.frames_dir.empty() && o.wav_path.empty() && o.screenshots.empty() &&
      o.frame_log_path.empty() && o.io_trace_path.empty()) {
    std::uint64_t last = 0;
    for (const BeamViewRequest& r : o.beam_views) last = std::max(last, r.last);
    o.stop_after_frames = last + 1;
  }
  if (o.io_trace_places && o.io_trace_path.empty()) {
    return Refuse("--io-trace-places: it adds to the lines of --io-trace, which is not given");
  }
  if (!start_text.empty()) o.start_at = ParseStartPoint(start_text);
  if (o.list_scenes && (o.records() || !o.wav_path.empty() || o.start_at || o.fullscreen)) {
    return Refuse("--list-scenes: it records nothing and shows no window");
  }
  if (o.fullscreen && o.headless) return Refuse("--fullscreen: --headless runs without a window");
  if (o.fullscreen && o.records()) return Refuse("--fullscreen: the recordings run without window");

  ParsedCommandLine result;
  result.options = std::move(o);
  return result;
}

}  // namespace host
