// What an output path names, found out before anything is made: a file to be written under a
// temporary name and renamed over it, or a stream (a pipe, a terminal, a device, a socket, or a
// descriptor this process was given) to be written to as it is. Symbolic links are followed to
// the file they name; the link stays.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class TargetKind { kFile, kStream };

struct OutputTarget {
  std::string option;  // the option that names it, for messages
  std::string path;    // as the user gave it
  TargetKind kind = TargetKind::kFile;
  // kFile: where the file lies once links are followed; the temporary file goes beside it.
  std::string real_path;
  // Equal for two paths that name the same file.
  std::string identity;
  // kStream: the descriptor of this process that the path names (/dev/stdout, /dev/fd/N,
  // /proc/self/fd/N), written through as the shell opened it, whatever it is; -1 for a stream
  // that is opened by its path.
  int own_descriptor = -1;
  // A character device (/dev/null, a terminal): two outputs may both write to it.
  bool shared_device = false;
  // kFile: the permission bits and owner the finished file gets: those of the file it replaces.
  mode_t mode = 0644;
  std::optional<uid_t> owner;
  std::optional<gid_t> group;
};

// Null, with one line saying why in `error`, for a path that names no writable file or stream:
// a directory, a block device, a file in a directory that is missing or read-only, a file that
// the final rename could not replace (append-only, immutable, another user's in a sticky
// directory), a path whose full form cannot be found, this program itself.
std::optional<OutputTarget> ResolveOutput(const std::string& option, const std::string& path,
                                          std::string& error);

// A directory that takes an output's files, with the directories still to be made for it.
struct DirectoryTarget {
  std::string option;
  std::string path;
  std::string real_path;
  std::vector<std::string> missing;  // outermost first
};

std::optional<DirectoryTarget> ResolveOutputDirectory(const std::string& option,
                                                      const std::string& path, std::string& error);

// Null when `name` in the directory `dir` (which exists) can be replaced by a rename, else why
// not: something that is not a file, a file flagged append-only or immutable, another user's file
// in a sticky directory.
std::optional<std::string> WhyNotReplaceable(const std::string& dir, const std::string& name);

// The directory part of a path ("." for a bare file name) and the name after the last slash.
std::string DirectoryOf(const std::string& path);
std::string BaseOf(const std::string& path);

// The bits a new file gets: 0666 less the process's umask.
mode_t NewFileMode();

// OutputTarget::identity of what an open descriptor of this process writes to.
std::string IdentityOfDescriptor(int fd);

}  // namespace host
