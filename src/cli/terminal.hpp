#pragma once

#include <string_view>

// Whether tidex-cli's standard error is a terminal it may draw a progress
// line on, and how that line is cleared.
namespace tidex_cli {

// True when standard error is a terminal (Windows: a console, whose mode
// can be read); never when it is redirected to a file, a pipe or a device
// such as NUL or /dev/null. On Windows it also turns on the console's
// terminal sequences where it can.
bool stderr_is_terminal();

// What returns the cursor to the start of the progress line and clears it;
// after stderr_is_terminal().
std::string_view clear_line();

}  // namespace tidex_cli
