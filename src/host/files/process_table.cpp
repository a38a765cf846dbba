#include "host/files/process_table.h"

#include <dirent.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace host {

namespace {

// "pid (name) state parent group session ...": the name may hold spaces and parentheses, so the
// fields are counted from the last parenthesis.
bool ReadEntry(const std::string& pid, ProcessEntry& entry) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream fields(line.substr(name_end + 1));
  entry.pid = static_cast<pid_t>(std::stol(pid));
  return static_cast<bool>(fields >> entry.state >> entry.parent >> entry.group >> entry.session);
}

}  // namespace

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return processes;
  while (const dirent* e = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    ProcessEntry entry;
    if (ReadEntry(e->d_name, entry)) processes.push_back(entry);
  }
  ::closedir(proc);
  return processes;
}

}  // namespace host
