/*
 * Turns an errno value into words, looking up the process's own open-file limit when that is what
 * was reached.
 */
#include "host/files/descriptor_error.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string WhyNoDescriptor(int error_number) {
  if (error_number == EMFILE) {
    rlimit limit{};
    // A failed lookup or an unlimited value gives no number to name.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      return "too many files are open (this process may have " + std::to_string(limit.rlim_cur) +
             ": ulimit -n)";
    }
    return "too many files are open in this process (ulimit -n)";
  }
  if (error_number == ENFILE) return "too many files are open on this system (fs.file-max)";
  return std::strerror(error_number);
}

}  // namespace host
