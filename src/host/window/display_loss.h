// The X display the window lives on can go away under us: the server ends, or another client
// destroys our window or closes our connection. Xlib would say so in lines of its own and end the
// process from inside; here an X error only marks the display lost, for the window's loop to see,
// and a broken connection (after which neither Xlib nor the renderer may be called again, not even
// to return into them) is answered on the spot by the handler the run has set.
#pragma once

#include <functional>

namespace host {

inline constexpr const char* kDisplayLostLine = "the display went away; nothing was kept";

// From now on X errors and a broken connection come here (before the display is opened).
void WatchDisplay();
// Puts back the handlers found (the window has closed).
void StopWatchingDisplay();

// An X error was seen: the window, or the display, is gone.
bool DisplayLost();

// While one lives, a broken connection calls `end_run`, which must end the process. Without one
// the process says kDisplayLostLine and exits with status 1: there is nothing to clean up yet.
class ConnectionLossHandler {
 public:
  explicit ConnectionLossHandler(std::function<void()> end_run);
  ~ConnectionLossHandler();
  ConnectionLossHandler(const ConnectionLossHandler&) = delete;
  ConnectionLossHandler& operator=(const ConnectionLossHandler&) = delete;
};

}  // namespace host
