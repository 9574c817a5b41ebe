// tidex-cli: runs the program's commands without a display.
//
//   tidex-cli COMMAND [ARGS_JSON]   one call; result JSON on stdout (exit 0)
//                                   or the error text on stderr (exit 1)
//   tidex-cli                       a session: JSON lines {"cmd", "args"} on
//                                   stdin, one {"ok"} or {"error"} line each

#include <clocale>
#include <cstddef>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "core/bridge.hpp"
#include "core/json_input.hpp"
#include "core/state/app_state.hpp"
#include "platform/foreign_folders.hpp"
#include "version.hpp"

namespace {

using Json = nlohmann::json;

// The commands of the table as the usage lists them: after "Commands: ",
// separated by ", ", lines broken before a name that would pass column 79.
std::string command_list() {
  constexpr std::string_view kHead = "Commands: ";
  constexpr std::size_t kWidth = 79;
  std::string text(kHead);
  std::size_t line_start = 0;
  bool first = true;
  for (const tidex_lib::contract::Command& command : tidex_lib::command_table()) {
    if (!first) {
      text += ',';
      // The name and the comma that may follow it.
      if (text.size() - line_start + 1 + command.name.size() + 1 > kWidth) {
        text += '\n';
        line_start = text.size();
        text.append(kHead.size(), ' ');
      } else {
        text += ' ';
      }
    }
    text += command.name;
    first = false;
  }
  return text + '\n';
}

// The short form of the manual tidex-cli(1): its synopsis and command names.
std::string usage() {
  return "Usage: tidex-cli COMMAND [ARGS_JSON]\n"
         "       tidex-cli\n"
         "       tidex-cli --help | --version\n"
         "\n"
         "With a COMMAND, runs it once with ARGS_JSON (default {}) and prints the\n"
         "result's JSON (exit 0) or the error text on standard error (exit 1).\n"
         "Without one, runs a session: one JSON line {\"cmd\": NAME, \"args\": {...}}\n"
         "per call on standard input, one line {\"ok\": VALUE} or {\"error\": \"TEXT\"}\n"
         "per answer, and one history of moves, so that undo works within it.\n"
         "\n" +
         command_list() +
         "\n"
         "See tidex-cli(1).\n";
}

tidex_lib::CallResult call(tidex_lib::state::AppState& state, std::string_view name,
                           std::string_view args_json) {
  auto handled = tidex_lib::dispatch(state, name, args_json);
  if (!handled) {
    return std::unexpected(tidex_lib::command_not_found(name));
  }
  return std::move(*handled);
}

// One session line: the answer line to print.
std::string answer(tidex_lib::state::AppState& state, const std::string& line) {
  // The line's own object is one level; its args may nest as deep as the
  // bridge allows, and no deeper, so re-serialising them stays bounded.
  auto parsed = tidex_lib::parse_json_input<Json>(line, tidex_lib::kMaxJsonDepth + 1);
  if (!parsed && parsed.error() == tidex_lib::JsonInputError::kTooDeep) {
    return "{\"error\":" + tidex_lib::json_string(tidex_lib::kJsonTooDeep) + "}";
  }
  const Json request = parsed ? std::move(*parsed) : Json();
  if (!request.is_object()) {
    return "{\"error\":" +
           tidex_lib::json_string("expected a JSON object {\"cmd\": NAME, \"args\": {...}}") + "}";
  }
  const auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    return "{\"error\":" + tidex_lib::json_string("missing string field \"cmd\"") + "}";
  }
  const auto args = request.find("args");
  const std::string args_json = args == request.end()
                                    ? std::string("{}")
                                    : args->dump(-1, ' ', false, Json::error_handler_t::replace);
  auto result = call(state, cmd->get_ref<const std::string&>(), args_json);
  if (!result) {
    return "{\"error\":" + tidex_lib::json_string(result.error()) + "}";
  }
  return "{\"ok\":" + *result + "}";
}

int run_session() {
  tidex_lib::state::AppState state;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    std::cout << answer(state, line) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace

// False, after saying why, when root would work in another user's folders.
bool folders_are_safe() {
  if (auto refusal = tidex_lib::platform::superuser_in_foreign_folders()) {
    std::cerr << "tidex-cli: " << *refusal << '\n';
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc < 2) {
    return folders_are_safe() ? run_session() : tidex_lib::platform::kForeignFoldersExitStatus;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::cout << usage();
    return 0;
  }
  if (first == "--version") {
    std::cout << "tidex-cli " << tidex_lib::kVersion << '\n';
    return 0;
  }
  if (!folders_are_safe()) {
    return tidex_lib::platform::kForeignFoldersExitStatus;
  }
  if (argc > 3) {
    std::cerr << usage();
    return 2;
  }
  tidex_lib::state::AppState state;
  auto result = call(state, first, argc == 3 ? std::string_view(argv[2]) : std::string_view("{}"));
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  std::cout << *result << '\n';
  return 0;
}
