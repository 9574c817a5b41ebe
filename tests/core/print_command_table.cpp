// Prints the program's command table, one command a line: its name, then its
// argument keys in decoding order, separated by spaces. The page's check
// (tests/core/page_commands_test.sh) compares it with the page's table.
#include <iostream>

#include "core/bridge.hpp"

int main() {
  for (const tidex_lib::CommandInfo& command : tidex_lib::command_table()) {
    std::cout << command.name;
    for (const std::string_view key : command.argument_keys) {
      std::cout << ' ' << key;
    }
    std::cout << '\n';
  }
  return 0;
}
