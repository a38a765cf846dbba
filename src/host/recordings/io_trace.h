// Every port access of a run, one line each: "<time ns> <in|out> <8|16> <port> <value>", port as
// four hex digits, value as two or four. A run of identical reads (a status port polled in a wait
// loop) is one line with " xN" after it and the first read's time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  };

  IoTrace(std::unique_ptr<PendingFile> file);
  void WriteLine(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                 std::uint16_t value, std::uint64_t repeats);
  void Drain();

  std::unique_ptr<PendingFile> file_;
  FILE* stream_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  Read held_;
};

}  // namespace host
