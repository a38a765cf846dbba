// The commit the program was built from, as `git describe` named it at build time ("unknown" for
// a build from sources without git).
#pragma once

namespace host {

const char* BuildCommit();

}  // namespace host
