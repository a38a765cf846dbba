/*
 * Feeds hand-made records, port accesses, samples and pictures to the four recording formats (JSON
 * frame log, I/O trace, WAV and PNG) and checks what they leave on disk. The frame log and the WAV
 * write through a pending file, so a test must commit them before it can read the file under its
 * name. The trace and the PNG write to a stream that the test opens and closes itself. A trace
 * holds back the latest run of reads, so it must be flushed before its stream is closed.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "host/recordings/frame_log.h"
#include "host/recordings/frame_pictures.h"
#include "host/recordings/io_trace.h"
#include "host/recordings/still_maker.h"
#include "host/recordings/wav_writer.h"
#include "host_test_support.h"

namespace {

using host_test::ReadFile;
using host_test::TempDir;

// The bytes step by 7 and gain one more every 960 bytes, all modulo 256, so successive stretches
// of 960 bytes start at 0, 65, 130 and so on. A picture with shifted or swapped rows therefore has
// different bytes.
std::vector<std::uint8_t> TestPicture(std::size_t bytes = pc::FrameSink::kRgbBytes) {
  std::vector<std::uint8_t> rgb(bytes);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 960);
  return rgb;
}

TEST(FrameLog, OneJsonObjectPerFrameWithExactlyTheAgreedKeys) {
  pc::FrameRecord r;
  r.number = 41;
  r.time = 599'123'456;
  r.width = 720;
  r.graphics = true;
  r.chain4 = false;
  r.start_address = 0x1234;
  r.pel_panning = 3;
  r.line_compare = 0x3FF;
  r.max_scan_line = 1;
  r.screen_off = true;
  // Numbers come out in decimal, so 0x1234 reads 4660 and 0x3FF reads 1023. The hash is a quoted
  // string of 16 hex digits, and its zero top byte shows that the padding is kept. The height of
  // 400 is the record's default, as the test sets none.
  EXPECT_EQ(host::FrameLogLine(r, "lens", 0x00ab'cdef'0123'4567),
            "{\"frame\":41,\"time_ns\":599123456,\"scene\":\"lens\",\"width\":720,"
            "\"height\":400,\"graphics\":true,\"chain4\":false,"
            "\"start_address\":4660,\"pel_panning\":3,\"line_compare\":1023,"
            "\"max_scan_line\":1,\"screen_off\":true,\"hash\":\"00abcdef01234567\"}");
}

TEST(FrameLog, HashesThePictureWithXxh3AndWritesALinePerFrame) {
  const auto rgb = TestPicture();
  EXPECT_EQ(host::FrameHash(rgb), XXH3_64bits(rgb.data(), rgb.size()));

  TempDir dir;
  std::string error;
  auto log = host::FrameLog::Create(host::PendingFile::Create(dir / "frames.jsonl", error));
  ASSERT_TRUE(log) << error;
  pc::FrameRecord r;
  for (std::uint64_t n = 0; n < 3; ++n) {
    r.number = n;
    log->FrameDone(r, rgb);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "frames.jsonl")) << "named only when complete";
  // The commit gives the file its final name, so the reads below depend on it.
  ASSERT_TRUE(host::Commit(*log, error)) << error;
  const std::string text = ReadFile(dir / "frames.jsonl");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  // Sixteen hex digits and the terminating zero.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits(rgb.data(), rgb.size())));
  // The records differ only in their number, so finding the last one shows that each call wrote
  // its own record.
  EXPECT_NE(text.find(std::string("\"frame\":2,")), std::string::npos);
  // The closing brace and newline in the pattern pin the hash to the end of a line.
  EXPECT_NE(text.find(std::string("\"hash\":\"") + hash + "\"}\n"), std::string::npos);
}

TEST(IoTrace, OneLinePerAccessAndOneLinePerRunOfIdenticalReads) {
  TempDir dir;
  FILE* stream = std::fopen((dir / "trace").c_str(), "wb");
  {
    using pc::IoDirection;
    // The trace writes to a stream it was lent, so this block ends its life before the stream is
    // closed.
    host::IoTrace trace(stream);
    trace.Access(1000, IoDirection::kOut, 8, 0x3C8, 0x00);
    trace.Access(2000, IoDirection::kIn, 8, 0x3DA, 0x09);  // a retrace wait: same value ...
    trace.Access(3000, IoDirection::kIn, 8, 0x3DA, 0x09);
    trace.Access(4000, IoDirection::kIn, 8, 0x3DA, 0x09);
    trace.Access(5000, IoDirection::kIn, 8, 0x3DA, 0x01);   // ... until it changes
    trace.Access(6000, IoDirection::kIn, 16, 0x3DA, 0x01);  // another width is another run
    trace.Access(7000, IoDirection::kOut, 16, 0x3C4, 0x0F02);
    trace.Access(8000, IoDirection::kOut, 16, 0x3C4, 0x0F02);  // writes never fold
    trace.Access(9000, IoDirection::kIn, 8, 0x0245, 0xFF);
    trace.Access(10000, IoDirection::kIn, 8, 0x0246, 0xFF);  // another port is another run
    // The largest 64-bit time still joins the run begun at 10000: folding looks at direction,
    // width, port and value, not at the gap between reads. The line keeps the time of the first
    // read.
    trace.Access(18446744073709551615ull, IoDirection::kIn, 8, 0x0246, 0xFF);
    // The last run is still open, since no different access has ended it, and this writes it out.
    trace.Flush();
  }
  std::fclose(stream);
  // Ports have four hex digits, while values have two for 8 bits and four for 16, so the same
  // value 1 reads 01 and then 0001. A count appears only from two reads up.
  EXPECT_EQ(ReadFile(dir / "trace"),
            "1000 out 8 03c8 00\n"
            "2000 in 8 03da 09 x3\n"
            "5000 in 8 03da 01\n"
            "6000 in 16 03da 0001\n"
            "7000 out 16 03c4 0f02\n"
            "8000 out 16 03c4 0f02\n"
            "9000 in 8 0245 ff\n"
            "10000 in 8 0246 ff x2\n");
}

// A run of reads handed over in one call writes what as many single reads write.
TEST(IoTrace, ARunOfReadsInOneCallWritesWhatSingleReadsWrite) {
  using pc::IoDirection;
  // For a run, dir is not looked at, since a run is always of reads; for a single access, count is
  // not looked at.
  struct Event {
    bool run;  // RepeatedReads, or one Access
    pc::Nanos time;
    IoDirection dir;
    int width;
    std::uint16_t port;
    std::uint16_t value;
    std::uint64_t count;
  };
  // Plays the events into a new trace and returns its text. With spelled_out set, each run is
  // broken into single reads, which gives the text that the one-call form has to match.
  const auto text = [](const std::vector<Event>& events, bool spelled_out) {
    TempDir dir;
    FILE* stream = std::fopen((dir / "trace").c_str(), "wb");
    {
      host::IoTrace trace(stream);
      for (const Event& e : events) {
        if (!e.run) {
          trace.Access(e.time, e.dir, e.width, e.port, e.value);
        } else if (spelled_out) {
          for (std::uint64_t i = 0; i < e.count; ++i) {
            // Reads of a run lie one I/O cycle apart. Only the first time can reach the text,
            // because the later reads fold into the line it began.
            trace.Access(e.time + i * pc::kIoCycleNs, IoDirection::kIn, e.width, e.port, e.value);
          }
        } else {
          trace.RepeatedReads(e.time, e.width, e.port, e.value, e.count);
        }
      }
      trace.Flush();
    }
    std::fclose(stream);
    return ReadFile(dir / "trace");
  };
  constexpr auto kIn = IoDirection::kIn;
  constexpr auto kOut = IoDirection::kOut;
  // In the last case the empty run carries another value, 0x09, yet must not split the reads
  // around it: both ways give one line, 1000 in 8 03da 08 x2.
  const std::vector<std::vector<Event>> cases = {
      // joins the read held back, and a read after it joins the run
      {{false, 1000, kIn, 8, 0x3DA, 0x00, 1},
       {true, 2000, kIn, 8, 0x3DA, 0x00, 25},
       {false, 27000, kIn, 8, 0x3DA, 0x00, 1},
       {false, 28000, kIn, 8, 0x3DA, 0x01, 1}},
      // after another value, a write, another port or width: a line of its own
      {{false, 1000, kIn, 8, 0x3DA, 0x01, 1},
       {true, 2000, kIn, 8, 0x3DA, 0x00, 3},
       {false, 5000, kOut, 8, 0x3DA, 0x00, 1},
       {true, 6000, kIn, 8, 0x3DA, 0x00, 2},
       {true, 8000, kIn, 8, 0x3DB, 0x00, 2},
       {true, 10000, kIn, 16, 0x3DB, 0x0000, 2}},
      // a run of one is a single read, a run of none is nothing
      {{true, 1000, kIn, 8, 0x3DA, 0x08, 1},
       {true, 2000, kIn, 8, 0x3DA, 0x09, 0},
       {true, 2000, kIn, 8, 0x3DA, 0x08, 1}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string expected = text(cases[i], true);
    EXPECT_EQ(text(cases[i], false), expected) << "case " << i;
  }
  // The loop only compares the two ways with each other, so a fixed text catches an error they
  // share. The count is 1 + 25 + 1 = 27.
  EXPECT_EQ(text(cases[0], false), "1000 in 8 03da 00 x27\n28000 in 8 03da 01\n");
}

// With the program's places each line says where the access was made; identical reads from two
// lines are two runs, and an access no line of the program made (a BIOS handler's) says nothing.
TEST(IoTrace, WithPlacesEachLineSaysWhereAndARunIsOnePlaces) {
  TempDir dir;
  FILE* stream = std::fopen((dir / "trace").c_str(), "wb");
  {
    using pc::IoDirection;
    // Declared before the trace, which keeps a pointer to it, so that it is destroyed after the
    // trace.
    pc::ProgramPlaces places;
    host::IoTrace trace(stream);
    trace.ShowPlaces(&places);
    // No routine has been entered yet, so this line ends after the value.
    trace.Access(500, IoDirection::kOut, 8, 0x20, 0x20);
    pc::RoutineFrame scene{"Scene", {"src/scene.cpp", 3}};
    pc::RoutineFrame wait{"WaitRetraceEnd", {"src/wait.cpp", 10}};
    places.Enter(scene);
    places.Enter(wait);
    {
      const pc::ProgramPlaces::Call first(places, {"src/wait.cpp", 11});
      trace.Access(1000, IoDirection::kIn, 8, 0x3DA, 0x09);
      trace.Access(2000, IoDirection::kIn, 8, 0x3DA, 0x09);
    }
    {
      const pc::ProgramPlaces::Call second(places, {"src/wait.cpp", 12});
      trace.RepeatedReads(3000, 8, 0x3DA, 0x09, 4);
    }
    // Routines are left in the reverse of the order they were entered.
    places.Leave(wait);
    {
      const pc::ProgramPlaces::Call write(places, {"src/scene.cpp", 5});
      trace.Access(7000, IoDirection::kOut, 16, 0x3D4, 0x7D0C);
      const pc::ProgramPlaces::Interrupt irq(places);
      trace.Access(8000, IoDirection::kOut, 8, 0x20, 0x20);
    }
    places.Leave(scene);
    trace.Flush();
  }
  std::fclose(stream);
  EXPECT_EQ(ReadFile(dir / "trace"),
            "500 out 8 0020 20\n"
            "1000 in 8 03da 09 x2 at src/wait.cpp:11 in Scene > WaitRetraceEnd\n"
            "3000 in 8 03da 09 x4 at src/wait.cpp:12 in Scene > WaitRetraceEnd\n"
            "7000 out 16 03d4 7d0c at src/scene.cpp:5 in Scene\n"
            "8000 out 8 0020 20\n");
}

TEST(IoTrace, KeepsEveryLineAcrossManyBufferFills) {
  TempDir dir;
  FILE* stream = std::fopen((dir / "trace").c_str(), "wb");
  // Writes never fold, so each access must give one line. The last has time 199999 * 1000 and
  // value 199999 & 0x3F = 0x3f, which the check of the ending looks for.
  constexpr int kAccesses = 200'000;  // several megabytes of lines
  {
    host::IoTrace trace(stream);
    for (int i = 0; i < kAccesses; ++i) {
      trace.Access(static_cast<pc::Nanos>(i) * 1000, pc::IoDirection::kOut, 8, 0x3C9,
                   static_cast<std::uint16_t>(i & 0x3F));
    }
    trace.Flush();
  }
  std::fclose(stream);
  const std::string text = ReadFile(dir / "trace");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kAccesses);
  EXPECT_TRUE(text.ends_with("199999000 out 8 03c9 3f\n"));
}

// Reads four bytes from the highest down, so 44 ac 00 00 gives 0xAC44, or 44100. The cast to
// unsigned matters where char is signed: a byte of 0x80 or more would otherwise extend its sign
// over the upper bits. The caller makes sure that four bytes exist at the offset.
std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}
std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                    (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

TEST(WavWriter, HeaderDescribesSixteenBitStereoAndTheDataThatFollows) {
  TempDir dir;
  std::string error;
  auto wav = host::WavWriter::Create(host::PendingFile::Create(dir / "run.wav", error), 44100);
  ASSERT_TRUE(wav) << error;
  // A thousand stereo frames, left and right interleaved, with samples running from -1000 to 999.
  std::vector<std::int16_t> chunk(2 * 1000);
  std::iota(chunk.begin(), chunk.end(), -1000);
  wav->Audio(chunk, 44100);
  // A second, shorter chunk makes the header's sizes depend on the sum of the calls: 1234 frames
  // of 4 bytes are 4936 bytes of data.
  wav->Audio(std::span(chunk).first(2 * 234), 44100);
  ASSERT_TRUE(host::Commit(*wav, error)) << error;

  const std::string f = ReadFile(dir / "run.wav");
  const std::uint32_t data_bytes = (1000 + 234) * 4;
  // Stops the test on a wrong size, since the reads below use fixed offsets into the file.
  ASSERT_EQ(f.size(), 44 + data_bytes);
  EXPECT_EQ(f.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own field and the tag before it: 4980 - 8 = 4972.
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
  EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(f, 16), 16u);
  EXPECT_EQ(Le16(f, 20), 1) << "PCM";
  EXPECT_EQ(Le16(f, 22), 2) << "channels";
  EXPECT_EQ(Le32(f, 24), 44100u);
  EXPECT_EQ(Le32(f, 28), 44100u * 4) << "bytes per second";
  EXPECT_EQ(Le16(f, 32), 4) << "block align";
  EXPECT_EQ(Le16(f, 34), 16) << "bits per sample";
  EXPECT_EQ(f.substr(36, 4), "data");
  EXPECT_EQ(Le32(f, 40), data_bytes);
  // The sample -1000 is 0xFC18, stored as 18 fc.
  EXPECT_EQ(static_cast<std::int16_t>(Le16(f, 44)), -1000) << "first sample, little-endian";
}

// 256 colours of a DAC's kind, each in runs of a few pixels, as the card's frames show them.
std::vector<std::uint8_t> DacPicture(std::size_t bytes) {
  // All three channels derive from one 8-bit entry, so there can be no more than 256 colours.
  // Pixels 5 to 9, for example, have entry 37 and the colour 148, 218, 185.
  std::vector<std::uint8_t> rgb(bytes);
  for (std::size_t p = 0; p < bytes / 3; ++p) {
    const auto entry = static_cast<std::uint8_t>(p / 5 * 37 + p / 2000);
    rgb[3 * p] = static_cast<std::uint8_t>(entry << 2);
    rgb[3 * p + 1] = static_cast<std::uint8_t>(255 - entry);
    rgb[3 * p + 2] = static_cast<std::uint8_t>(entry * 5);
  }
  return rgb;
}

// A colour of its own for every pixel.
std::vector<std::uint8_t> EveryColourPicture(std::size_t bytes) {
  // The pixel's number is its colour, high byte in red: pixel 500 is 0, 1, 244. Numbers stay
  // distinct up to 2^24 pixels, far above the 288000 of the largest frame here.
  std::vector<std::uint8_t> rgb(bytes);
  for (std::size_t p = 0; p < bytes / 3; ++p) {
    for (int c = 0; c < 3; ++c) rgb[3 * p + c] = static_cast<std::uint8_t>(p >> (8 * (2 - c)));
  }
  return rgb;
}

TEST(FramePng, EachFrameDecodesBackAtItsOwnSizeWithTheScreensPixelShape) {
  // Seen at 4:3, a pixel of 320 x 400 is 5 wide to 3 high, one of 720 x 400 20 wide to 27 high,
  // one of 640 x 400 (8-dot text) 5 wide to 6 high; pHYs counts pixels per unit, so the wide side
  // has the smaller count. A frame of the card's colours is a palette image, one of more colours
  // than a palette holds stays RGB.
  struct Case {
    int width;
    int pixel_width, pixel_height;
  };
  for (const Case c : {Case{320, 5, 3}, Case{720, 20, 27}, Case{640, 5, 6}}) {
    for (const bool dac : {true, false}) {
      SCOPED_TRACE(std::to_string(c.width) + (dac ? ", a DAC's colours" : ", every colour"));
      TempDir dir;
      const std::size_t bytes = std::size_t{3} * c.width * 400;
      const auto rgb = dac ? DacPicture(bytes) : EveryColourPicture(bytes);
      pc::FrameRecord record;
      record.width = c.width;
      record.height = 400;
      FILE* f = std::fopen((dir / "frame.png").c_str(), "wb");
      std::string error;
      ASSERT_TRUE(host::StillMaker(0).Write(f, record, rgb, error)) << error;
      // Closing writes out what the stream still buffers, so it comes before the decoder opens the
      // file.
      std::fclose(f);
      const auto png = host_test::DecodePng(dir / "frame.png");
      EXPECT_EQ(png.width, c.width);
      EXPECT_EQ(png.height, 400);
      EXPECT_EQ(png.color_type, dac ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
      EXPECT_TRUE(png.rgb == rgb) << "every byte of the picture survives";
      // Multiplied crosswise, the ratio is checked without division and at whatever scale the file
      // uses: for 320 wide, 3 units across to 5 down passes, since 3 * 5 = 5 * 3.
      EXPECT_EQ(png.x_pixels_per_unit * c.pixel_width, png.y_pixels_per_unit * c.pixel_height);
      // Two zero counts would pass the line above.
      EXPECT_NE(png.x_pixels_per_unit, 0u);
    }
  }
}

}  // namespace
