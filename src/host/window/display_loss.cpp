#include "host/window/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

std::atomic<bool> display_lost{false};
std::function<void()> end_run;
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;
bool watching = false;

int OnXError(Display*, XErrorEvent*) {
  display_lost = true;
  return 0;
}

[[noreturn]] int OnBrokenConnection(Display*) {
  display_lost = true;
  if (end_run) end_run();
  std::fprintf(stderr, "latchwork: %s\n", kDisplayLostLine);
  std::_Exit(1);
}

}  // namespace

void WatchDisplay() {
  display_lost = false;
  if (watching) return;
  previous_error_handler = XSetErrorHandler(OnXError);
  previous_io_error_handler = XSetIOErrorHandler(OnBrokenConnection);
  watching = true;
}

void StopWatchingDisplay() {
  if (!watching) return;
  XSetErrorHandler(previous_error_handler);
  XSetIOErrorHandler(previous_io_error_handler);
  watching = false;
}

bool DisplayLost() {
  return display_lost;
}

ConnectionLossHandler::ConnectionLossHandler(std::function<void()> handler) {
  end_run = std::move(handler);
}

ConnectionLossHandler::~ConnectionLossHandler() {
  end_run = nullptr;
}

}  // namespace host
