/*
 * Asks isatty about standard error; the clearing sequence is fixed text.
 */
#include <unistd.h>

#include "cli/terminal.hpp"

namespace tidex_cli {

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) != 0;
}

std::string_view clear_line() {
  return "\r\033[K";
}

}  // namespace tidex_cli
