// A broken precondition or a fault of the machine (control reaching an address where no code
// lies, an access past conventional memory, a machine set up against its own limits): a bug of
// ours or of the program, never something a user can cause. It is caught once, at the top, which
// says it in one line and exits 1; whatever a run was writing is thrown away on the way.
#pragma once

#include <stdexcept>

namespace pc {

class Fault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace pc
