#pragma once

#include "core/auto/desktop_watch.hpp"

// The user's requests to stop tidex-cli.
//
// A stop request is SIGINT on Linux; Ctrl+C or Ctrl+Break on Windows, and
// there also the console closing or the session ending, which allow no
// more than a few seconds before the system ends the process. While a
// command runs, a stop request asks it to stop between two entries; while a
// watch runs, it stops the watch (so does SIGTERM on Linux); otherwise it
// ends the program at once with kInterruptedStatus.
namespace tidex_cli {

// The exit status after a stop request, as a shell reports a program it
// interrupted.
inline constexpr int kInterruptedStatus = 130;

// Installs the handlers of stop requests, once, before anything runs.
void install_stop_requests();

// From begin_command() to end_command(), stop requests are recorded for the
// command instead of ending the program.
void begin_command();
void end_command();
// True once a stop request came while a command ran.
bool stop_requested();

// From begin_watch() to end_watch(), stop requests stop `watch` (its
// stop() is safe from the handlers).
void begin_watch(tidex_lib::auto_organize::DesktopWatch& watch);
void end_watch();

}  // namespace tidex_cli
