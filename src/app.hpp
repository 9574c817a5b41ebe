#pragma once

// The program's start routine.
namespace tidex_lib {

// Runs the program: parses --version/--help, sets up the log, the empty
// application state, the persistent web profile, the main window with the
// embedded page and the channel to the backend, the tray, and enters the
// event loop. Returns the process's exit status: 0 after "終了" (or SIGTERM,
// SIGINT), 0 when another instance was asked to show its window instead, and
// non-zero when start-up failed.
int run_application(int argc, char** argv);

}  // namespace tidex_lib
