// ALSA's library prints its own lines on standard error when it finds no sound card, before SDL
// has even said that it found none; ours is the one line the user should see.
#pragma once

namespace host {

// Gives the ALSA library, if the system has it, an error handler that keeps quiet. SDL loads the
// library later by the same name and gets this one, handler and all.
void QuietAlsa();

}  // namespace host
