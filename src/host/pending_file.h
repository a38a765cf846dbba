// An output file written under a temporary name beside its final one and renamed into place only
// when it is complete: whatever happens to the run, nothing half written ever carries the name the
// user asked for.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace host {

class PendingFile {
 public:
  // Creates the temporary file; on failure returns null with one line saying why in `error`.
  static std::unique_ptr<PendingFile> Create(const std::string& path, std::string& error);
  ~PendingFile();  // removes the temporary file unless it was committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_path_; }

  // Closes the stream and gives the file its name.
  bool Commit(std::string& error);

 private:
  PendingFile(std::string path, std::string temporary_path, FILE* stream);

  std::string path_;
  std::string temporary_path_;
  FILE* stream_;
  std::unique_ptr<char[]> buffer_;
  bool committed_ = false;
};

// The directory part of a path ("." for a bare file name).
std::string DirectoryOf(const std::string& path);

// Creates a directory and its missing parents; on failure says why in `error`.
bool MakeDirectories(const std::string& dir, std::string& error);

}  // namespace host
