// The files room (host/files/): the outputs' files on their way to their names (targets,
// pending files, publication), the writers, child processes and the signals that stop them.
//
// One output file on its way. A file is written under a temporary name beside the file it will
// replace (so nothing half written ever carries the name asked for) and handed to a Publication
// when complete; a stream (a pipe, a terminal, a device, a descriptor we were given) is written
// to as it is, with writes that never keep a stop waiting.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/stop_switch.h"
#include "host/files/held_directory.h"
#include "host/files/output_target.h"
#include "host/files/publication.h"

namespace host {

class PendingFile {
 public:
  // On failure returns null with one line saying why in `error`. A pipe with no reader yet is
  // waited for, until `stop` (if given) says the run is abandoned.
  static std::unique_ptr<PendingFile> Open(const OutputTarget& target, const StopSwitch* stop,
                                           std::string& error);
  // Resolves `path` first (for exports and tests, which have no run to stop).
  static std::unique_ptr<PendingFile> Create(const std::string& path, std::string& error);
  ~PendingFile();  // removes the temporary file unless it was staged
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  FILE* stream() { return stream_; }
  const std::string& path() const { return target_.path; }
  bool is_stream() const { return target_.kind == TargetKind::kStream; }
  // The file being written (empty for a stream) and the stream's descriptor (-1 for a file).
  const std::string& temporary_path() const { return temporary_path_; }
  int stream_descriptor() const { return stream_fd_; }

  // Writes out and closes: the output is complete (a file does not yet carry its name). A
  // failure names the first error any write met, which is what the disk or the reader said.
  bool Close(std::string& error);
  // Hands the temporary file to `publication`, which gives it its name or removes it.
  void Stage(Publication& publication);
  // Close, then the rename on its own.
  bool Commit(std::string& error);

 private:
  // What the FILE writes through: the descriptor, and the first error met on it.
  struct Sink;

  PendingFile(OutputTarget target, std::shared_ptr<const HeldDirectory> directory,
              std::string temporary_name, int stream_fd, FILE* stream, const Sink* sink);

  OutputTarget target_;
  // kFile: the directory the temporary file lies in, and its name there.
  std::shared_ptr<const HeldDirectory> directory_;
  std::string temporary_name_;
  std::string temporary_path_;
  int stream_fd_;
  FILE* stream_;
  const Sink* sink_;
  std::unique_ptr<char[]> buffer_;
  bool staged_ = false;
};

}  // namespace host
