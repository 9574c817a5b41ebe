// A console is what answers GetConsoleMode: _isatty() also holds for NUL
// and the other character devices, where a progress line would only add
// bytes to what the user redirected.
#include <windows.h>

#include <atomic>

#include "cli/terminal.hpp"

namespace tidex_cli {
namespace {

std::atomic<bool> g_terminal_sequences = false;

}  // namespace

bool stderr_is_terminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == nullptr || error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) {
    return false;
  }
  // The line is cleared with the terminal sequence where the console takes
  // it, with blanks otherwise.
  g_terminal_sequences = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return true;
}

std::string_view clear_line() {
  if (g_terminal_sequences) {
    return "\r\033[K";
  }
  return "\r                                                                               \r";
}

}  // namespace tidex_cli
