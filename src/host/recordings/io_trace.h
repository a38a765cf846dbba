// Every port access of a run, one line each: "<time ns> <in|out> <8|16> <port> <value>", port as
// four hex digits, value as two or four. A run of identical reads (a status port polled in a wait
// loop) is one line with " xN" after it and the first read's time. With the program's places,
// each line ends with where in the intro's source the access was made,
// " at src/vga/unchained.cpp:80 in Main > ... > SetDisplayStart", and a run of reads is also one
// place's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/code_places.h"
#include "host/files/pending_file.h"
#include "host/recordings/recording.h"
#include "pc/io_bus.h"

namespace host {

class IoTrace : public pc::IoTraceSink, public Recording {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  // Null when `file` is.
  static std::unique_ptr<IoTrace> Create(std::unique_ptr<PendingFile> file);
  // Writes to a stream the caller owns (for tests and benchmarks).
  explicit IoTrace(FILE* stream);

  // From now on every line says where the program was, as `places` tells it at each access.
  void ShowPlaces(const pc::ProgramPlaces* places) { places_ = places; }

  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override;
  void RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port, std::uint16_t value,
                     std::uint64_t count) override;
  // Writes out what is held back; the stream is then complete.
  void Flush();
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override { file_->Stage(publication); }

 private:
  struct Read {
    pc::Nanos time = 0;
    int width = 0;
    std::uint16_t port = 0;
    std::uint16_t value = 0;
    std::uint64_t count = 0;  // 0: no read held back
    int place = CodePlaces::kNone;
  };

  IoTrace(std::unique_ptr<PendingFile> file);
  void WriteLine(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                 std::uint16_t value, std::uint64_t repeats, int place);
  int PlaceNow();
  // " at FILE:LINE in CHAIN", made once a place.
  const std::string& PlaceText(int place);
  void Drain();

  std::unique_ptr<PendingFile> file_;
  FILE* stream_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  Read held_;
  const pc::ProgramPlaces* places_ = nullptr;
  CodePlaces code_places_;
  std::vector<std::string> place_texts_;
};

}  // namespace host
