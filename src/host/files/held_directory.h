// A directory held open while a run makes its hidden files in it, so that they are found again
// (given their names, or removed) wherever the directory is moved meanwhile.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace host {

class HeldDirectory {
 public:
  // Null, with errno set, when `path` cannot be opened as a directory.
  static std::shared_ptr<const HeldDirectory> Open(const std::string& path);
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  int fd() const { return fd_; }

  // A file or a directory of our own in it, under a hidden name that nothing else has:
  // "." + `stem` + "." + six random letters and digits, the stem cut short where the whole name
  // would be longer than the directory's file system takes. The file is opened for writing,
  // private to us (0600); -1 (or false) with errno set on failure.
  int CreateHiddenFile(std::string_view stem, std::string& name) const;
  bool CreateHiddenDirectory(std::string_view stem, std::string& name) const;

  // Removes a file, or an empty directory, by its name in it.
  void Remove(const std::string& name) const;
  void RemoveDirectory(const std::string& name) const;

 private:
  explicit HeldDirectory(int fd) : fd_(fd) {}
  // A name for CreateHidden*: the stem fitted to the longest name, then the random letters.
  std::string HiddenName(std::string_view stem) const;

  int fd_;
};

}  // namespace host
