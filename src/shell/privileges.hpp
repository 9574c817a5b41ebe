#pragma once

// What the program's own process may do, as far as the shell must know.
namespace tidex_lib::shell {

// True when the process runs as the system's superuser (on Linux, effective
// user id 0), where Chromium refuses to start its sandbox.
bool runs_as_superuser();

}  // namespace tidex_lib::shell
