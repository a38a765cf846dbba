// Why a descriptor could not be had, in one line's words. A limit on open files is the one failure
// a user meets here without having done anything wrong, so it is named as the limit it is.
#pragma once

#include <string>

namespace host {

// "too many files are open (this process may have 8: ulimit -n)" for EMFILE, the system's
// limit for ENFILE, the system's own text for anything else.
std::string WhyNoDescriptor(int error_number);

}  // namespace host
