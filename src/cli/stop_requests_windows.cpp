// Stop requests through the console's control events. The control handler runs on a thread of its
// own that the system starts for each event.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "cli/stop_requests.hpp"

namespace tidex_cli {
namespace {

std::atomic<bool> g_interrupted = false;
std::atomic<bool> g_in_command = false;
std::atomic<tidex_lib::auto_organize::DesktopWatch*> g_watch = nullptr;

// The console closing, the user logging off, the system shutting down: the
// process ends as soon as the handler returns (or a few seconds later in
// any case), so the handler returns only once the program has ended.
bool ends_the_process(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI on_console_event(DWORD event) {
  if (auto* watch = g_watch.load()) {
    watch->stop();
  } else if (g_in_command.load()) {
    g_interrupted = true;
  } else {
    std::_Exit(kInterruptedStatus);
  }
  if (ends_the_process(event)) {
    // The main thread finishes the batch or the entry in flight, prints
    // what was done and exits, which ends this thread too.
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

void install_stop_requests() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void begin_command() {
  g_in_command = true;
}
void end_command() {
  g_in_command = false;
}
bool stop_requested() {
  return g_interrupted.load();
}

void begin_watch(tidex_lib::auto_organize::DesktopWatch& watch) {
  g_watch = &watch;
}
void end_watch() {
  g_watch = nullptr;
}

}  // namespace tidex_cli
