/*
 * Checks how argument lists become options or a refusal, by calling the parser directly, with no
 * run of the program. Argument lists pass through one helper that lays them out as main would get
 * them, and the tests then read the result: options when a run or an export may go ahead,
 * otherwise an exit code with text for standard output or standard error. Accepted and refused
 * command lines stand in two tables, which between them fix the limits of the numeric options, so
 * a change to a limit usually touches both. Two shorter tests hold the exact wording of refusals
 * and the behaviour of help and version.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using host::Options;
using host::ParseCommandLine;

// The pointers handed to the parser point into `args`, which is gone by the time a test reads the
// result, so the result must own its strings.
host::ParsedCommandLine Parse(std::vector<std::string> args) {
  // The program's name takes the first place, as in main; without it the first argument under test
  // would stand where the name belongs.
  std::vector<const char*> argv = {"latchwork"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, AcceptedCommandLinesMeanWhatTheySay) {
  struct Case {
    std::vector<std::string> args;
    // Looks at just the fields its command line is about. It returns void because the ASSERT
    // macros need that.
    std::function<void(const Options&)> check;
  };
  const Case cases[] = {
      {{},
       [](const Options& o) {
         EXPECT_TRUE(o.windowed());
         EXPECT_EQ(o.scale, 2);
         EXPECT_EQ(o.sound_card_port, 0x240);
         // 640 is the default and also the most that is taken: 641 is refused in the table further
         // down.
         EXPECT_EQ(o.memory_kb, 640u);
       }},
      {{"--fullscreen", "--scale", "3"},
       [](const Options& o) {
         EXPECT_TRUE(o.fullscreen);
         EXPECT_EQ(o.scale, 3);
       }},
      {{"--headless"}, [](const Options& o) { EXPECT_FALSE(o.windowed()); }},
      {{"--wav", "a.wav"},
       [](const Options& o) {
         EXPECT_TRUE(o.windowed()) << "the sound can be kept while watching";
         EXPECT_EQ(o.wav_path, "a.wav");
       }},
      {{"--video", "run.MKV"},
       [](const Options& o) {
         EXPECT_FALSE(o.windowed());
         // The format comes from the file name's ending, whatever its case: run.MKV counts as mkv.
         EXPECT_EQ(o.video_format(), host::VideoFormat::kMkv);
       }},
      {{"--video", "run.webm"},
       [](const Options& o) { EXPECT_EQ(o.video_format(), host::VideoFormat::kWebm); }},
      {{"--frames", "out"}, [](const Options& o) { EXPECT_FALSE(o.windowed()); }},
      {{"--frame-log", "f.jsonl", "--io-trace", "t.txt"},
       [](const Options& o) {
         EXPECT_EQ(o.frame_log_path, "f.jsonl");
         EXPECT_EQ(o.io_trace_path, "t.txt");
         EXPECT_FALSE(o.io_trace_places);
         // Both outputs are given here, so this does not tell which of them does away with the
         // window.
         EXPECT_FALSE(o.windowed());
       }},
      {{"--io-trace", "t.txt", "--io-trace-places"},
       [](const Options& o) { EXPECT_TRUE(o.io_trace_places); }},
      {{"--screenshot", "12:a.png", "--screenshot", "0:dir/b:c.png"},
       [](const Options& o) {
         // Has to hold before the elements are indexed. On failure it leaves this lambda alone,
         // and the loop goes on to the next case.
         ASSERT_EQ(o.screenshots.size(), 2u);
         EXPECT_EQ(o.screenshots[0].frame, 12u);
         EXPECT_EQ(o.screenshots[0].path, "a.png");
         EXPECT_EQ(o.screenshots[1].frame, 0u);
         EXPECT_EQ(o.screenshots[1].path, "dir/b:c.png") << "only the first colon separates";
       }},
      {{"--key-at", "5", "--key-at", "900"},
       [](const Options& o) {
         // Repeats add up in the order given, unlike a second --wav, which is refused.
         EXPECT_EQ(o.key_at_frames, (std::vector<std::uint64_t>{5, 900}));
       }},
      {{"--no-sound-card"}, [](const Options& o) { EXPECT_FALSE(o.sound_card_port); }},
      {{"--sound-card-port", "220"}, [](const Options& o) { EXPECT_EQ(o.sound_card_port, 0x220); }},
      {{"--sound-card-port", "0x280"},
       [](const Options& o) { EXPECT_EQ(o.sound_card_port, 0x280); }},
      {{"--sound-card-port", "200h"},
       [](const Options& o) { EXPECT_EQ(o.sound_card_port, 0x200); }},
      {{"--memory", "512"}, [](const Options& o) { EXPECT_EQ(o.memory_kb, 512u); }},
      {{"--export-module", "x.mod"}, [](const Options& o) { EXPECT_TRUE(o.exports_content()); }},
      {{"--export-assets", "dir"}, [](const Options& o) { EXPECT_TRUE(o.exports_content()); }},
      {{"--stop-after-frames", "70"},
       [](const Options& o) { EXPECT_EQ(o.stop_after_frames, std::uint64_t{70}); }},
      {{"--beam-view", "400:a.html", "--beam-view", "10-12:pages"},
       [](const Options& o) {
         ASSERT_EQ(o.beam_views.size(), 2u);
         EXPECT_EQ(o.beam_views[0].first, 400u);
         // A single frame is kept as a range whose two ends are equal, and its path is a file; a
         // range written with a dash has a directory for its pages.
         EXPECT_EQ(o.beam_views[0].last, 400u);
         EXPECT_EQ(o.beam_views[0].path, "a.html");
         EXPECT_FALSE(o.beam_views[0].directory);
         EXPECT_EQ(o.beam_views[1].first, 10u);
         EXPECT_EQ(o.beam_views[1].last, 12u);
         EXPECT_EQ(o.beam_views[1].path, "pages");
         EXPECT_TRUE(o.beam_views[1].directory);
         EXPECT_FALSE(o.windowed());
         // The stop follows the highest frame of any view, not the view given last: 400 beats 12,
         // and as frames count from 0, reaching frame 400 takes 401 of them.
         EXPECT_EQ(o.stop_after_frames, std::uint64_t{401}) << "pages alone end the run early";
       }},
      {{"--beam-view", "5:x:y.html", "--wav", "a.wav"},
       [](const Options& o) {
         EXPECT_EQ(o.beam_views.at(0).path, "x:y.html");
         EXPECT_FALSE(o.stop_after_frames) << "the sound is kept whole";
       }},
      // Numbers are decimal however they are written: a leading zero is no octal.
      {{"--memory", "0450", "--scale", "08"},
       [](const Options& o) {
         // As octal, 0450 would come out as 296, also a memory size within range, so the mistake
         // would otherwise pass unnoticed.
         EXPECT_EQ(o.memory_kb, 450u);
         EXPECT_EQ(o.scale, 8);
       }},
      {{"--screenshot", "999999:a.png", "--key-at", "999999"},
       [](const Options& o) {
         // 999999 is the highest frame number taken; 1000000 is refused in the next test.
         EXPECT_EQ(o.screenshots.at(0).frame, 999999u);
         EXPECT_EQ(o.key_at_frames.at(0), 999999u);
       }},
      {{"--beam-view", "0-999999:pages"},
       [](const Options& o) {
         // This derived stop is one more than --stop-after-frames itself accepts, so the limit on
         // that option must not be applied to it.
         EXPECT_EQ(o.stop_after_frames, std::uint64_t{1'000'000}) << "one past the last";
       }},
      {{"--export-module", "m.mod", "--export-assets", "content"},
       [](const Options& o) { EXPECT_TRUE(o.exports_content()); }},
      {{"--stop-after-frames=1", "--headless"},
       [](const Options& o) {
         EXPECT_EQ(o.stop_after_frames, std::uint64_t{1});
         EXPECT_TRUE(o.headless);
       }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const auto parsed = Parse(c.args);
    // Guards the dereference below. A failure here ends the whole test, so later cases go untried.
    ASSERT_TRUE(parsed.options) << parsed.standard_error;
    c.check(*parsed.options);
  }
}

TEST(Options, UnusableCommandLinesExitTwoWithOneLineNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    // Text the message must contain: the option at fault, or the stray word itself. Where two
    // options clash, it is the one that must be named, though the message may name the other too.
    std::string named;
  };
  // The huge numbers catch wrapping in 64 bits: 18446744073709551617 would become 1, a usable
  // scale, and one past frame 18446744073709551615 would be a stop at 0. Ports 2a0, 245 and 300
  // are well-formed hexadecimal and are refused for their value.
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "9"}, "--scale"},
      {{"--scale", "two"}, "--scale"},
      {{"--video", "run.avi"}, "--video"},
      {{"--video"}, "--video"},
      {{"--screenshot", "12"}, "--screenshot"},
      {{"--screenshot", "x:a.png"}, "--screenshot"},
      {{"--screenshot", "3:"}, "--screenshot"},
      {{"--key-at", "-1"}, "--key-at"},
      {{"--key-at", "soon"}, "--key-at"},
      {{"--sound-card-port", "2a0"}, "--sound-card-port"},
      {{"--sound-card-port", "245"}, "--sound-card-port"},
      {{"--sound-card-port", "300"}, "--sound-card-port"},
      {{"--sound-card-port", "240", "--no-sound-card"}, "--sound-card-port"},
      {{"--memory", "641"}, "--memory"},
      {{"--memory", "0"}, "--memory"},
      {{"--fullscreen", "--headless"}, "--fullscreen"},
      {{"--fullscreen", "--video", "a.mp4"}, "--fullscreen"},
      {{"--beam-view", "12"}, "--beam-view"},
      {{"--beam-view", "x:a.html"}, "--beam-view"},
      {{"--beam-view", "4:"}, "--beam-view"},
      {{"--beam-view", "7-3:pages"}, "--beam-view"},
      {{"--beam-view", "4-:pages"}, "--beam-view"},
      // An empty name is not "none": nothing is taken for another meaning than it has.
      {{"--frame-log", ""}, "--frame-log"},
      {{"--io-trace", ""}, "--io-trace"},
      {{"--io-trace-places"}, "--io-trace-places"},
      {{"--frame-log", "f.jsonl", "--io-trace-places"}, "--io-trace-places"},
      {{"--wav", ""}, "--wav"},
      {{"--video", ""}, "--video"},
      {{"--frames", ""}, "--frames"},
      {{"--export-module", ""}, "--export-module"},
      {{"--export-assets", ""}, "--export-assets"},
      {{"--stop-after-frames", "-1"}, "--stop-after-frames"},
      {{"--stop-after-frames", "abc"}, "--stop-after-frames"},
      {{"--stop-after-frames", ""}, "--stop-after-frames"},
      {{"--stop-after-frames=1e3"}, "--stop-after-frames"},
      {{"--headless", "--stop-after-frames"}, "--stop-after-frames"},
      // Every number has a range, and one past it is named as such.
      {{"--stop-after-frames", "0"}, "--stop-after-frames"},
      {{"--stop-after-frames", "1000000"}, "--stop-after-frames"},
      {{"--stop-after-frames", "18446744073709551616"}, "--stop-after-frames"},
      {{"--beam-view", "18446744073709551615:x.html"}, "--beam-view"},
      {{"--beam-view", "5-1000000:pages"}, "--beam-view"},
      {{"--screenshot", "1000000:a.png"}, "--screenshot"},
      {{"--key-at", "1000000"}, "--key-at"},
      {{"--start-at", "1000000"}, "--start-at"},
      {{"--memory", "99999999999999999999"}, "--memory"},
      {{"--scale", "18446744073709551617"}, "--scale"},
      // The exports run nothing, and take no option that only a run would use.
      {{"--export-module", "m.mod", "--wav", "w.wav"}, "--wav"},
      {{"--export-module", "m.mod", "--video", "v.mp4"}, "--video"},
      {{"--export-assets", "content", "--headless"}, "--headless"},
      {{"--export-assets", "content", "--memory", "512"}, "--memory"},
      {{"--export-module", "m.mod", "--stop-after-frames", "5"}, "--stop-after-frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const auto parsed = Parse(c.args);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exit_code, 2);
    EXPECT_TRUE(parsed.standard_output.empty());
    EXPECT_NE(parsed.standard_error.find(c.named), std::string::npos) << parsed.standard_error;
    // The first line end must be the last character. With empty text both sides would be the same
    // huge number and agree, so it is the search for the name above that rules out silence.
    EXPECT_EQ(parsed.standard_error.find('\n'), parsed.standard_error.size() - 1)
        << "one line: " << parsed.standard_error;
  }
}

// The parser's own words for a value missing, a value given twice and a stray word come out as
// what is wrong and what is wanted.
TEST(Options, ARefusalSaysWhatIsWrongAndWhatIsWanted) {
  // Pairs arguments with the whole of standard error, final line end included, so any rewording of
  // a refusal has to be made here as well.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--scale"}, "latchwork: --scale needs a value (N) (see --help)\n"},
      {{"--wav", "a.wav", "--wav", "b.wav"},
       "latchwork: --wav takes one value (FILE), given 2 times (see --help)\n"},
      {{"--scale", "2", "3"},
       "latchwork: \"3\" is not an option, nor the value of one: each takes one value (see "
       "--help)\n"},
      {{"--bogus"}, "latchwork: \"--bogus\" is not an option of latchwork (see --help)\n"},
  };
  for (const auto& [args, said] : cases) {
    // Takes the first argument as the label, so a case needs at least one.
    SCOPED_TRACE(args.front());
    EXPECT_EQ(Parse(args).standard_error, said);
  }
}

TEST(Options, HelpAndVersionExitZeroOnStandardOutput) {
  for (const char* flag : {"--help", "--version"}) {
    const auto parsed = Parse({flag});
    // No options means that nothing is to be run, here as after a refusal; the exit code, 0
    // against 2, tells the two apart.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exit_code, 0);
    EXPECT_FALSE(parsed.standard_output.empty());
    EXPECT_TRUE(parsed.standard_error.empty());
  }
  EXPECT_NE(Parse({"--help"}).standard_output.find("--export-assets"), std::string::npos);
  // Left out of the help text, yet still parsed: the tables above both use it.
  EXPECT_EQ(Parse({"--help"}).standard_output.find("--stop-after-frames"), std::string::npos)
      << "the debugging aid stays out of the help";
}

}  // namespace
