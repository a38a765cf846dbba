// Standard input, output and error as the program must find them before it opens anything: a
// program started with one of them closed (`latchwork ... >&-`) would hand that number to the
// first file it opens, and the end screen or a message meant for the stream would go into that
// file.
#pragma once

namespace host {

// Gives each of descriptors 0, 1 and 2 that is closed /dev/null; false when that cannot be done.
bool OpenClosedStandardStreams();

}  // namespace host
