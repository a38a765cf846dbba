// The processes of the system as /proc lists them: whose child each is, and in which process
// group and session. What a child of ours started is found here, wherever it went.
#pragma once

#include <sys/types.h>

#include <vector>

namespace host {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
  char state = '?';  // 'Z' for a zombie, not yet reaped by its parent
};

// Every process that can be read about; empty without /proc.
std::vector<ProcessEntry> ListProcesses();

}  // namespace host
