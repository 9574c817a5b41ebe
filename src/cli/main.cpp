// tidex-cli: runs the program's commands without a display.
//
//   tidex-cli COMMAND [ARGS_JSON]   one call; result JSON on stdout (exit 0)
//                                   or the error text on stderr (exit 1)
//   tidex-cli                       a session: JSON lines {"cmd", "args"} on
//                                   stdin, one {"ok"} or {"error"} line each
//   tidex-cli watch ARGS_JSON       organises what arrives on the Desktop until
//                                   stopped, one {"ok"} line a batch
//
// A stop request (stop_requests.hpp: SIGINT; Ctrl+C on Windows) stops a running
// command between two entries: its partial result is printed and the
// program exits 130. While a command runs for more than half a second, a
// progress line goes to standard error when that is a terminal.

#include <chrono>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "base/run_context.hpp"
#include "cli/stop_requests.hpp"
#include "cli/synopsis.hpp"
#include "cli/terminal.hpp"
#include "core/auto/desktop_watch.hpp"
#include "core/bridge.hpp"
#include "core/error_text.hpp"
#include "core/json_input.hpp"
#include "core/state/app_state.hpp"
#include "platform/foreign_folders.hpp"
#include "platform/platform.hpp"
#include "version.hpp"

namespace {

using Json = nlohmann::json;

// The sub-command that watches the Desktop, beside the contract's commands.
constexpr std::string_view kWatch = "watch";

using tidex_cli::kInterruptedStatus;

// One command's watch: stopped by a stop request; its progress on one line of
// standard error, rewritten in place, once it has run for half a second and
// only when standard error is a terminal. The line is cleared at the end.
class CommandRun : public tidex_lib::RunContext {
 public:
  explicit CommandRun(std::string_view name)
      : name_(name), terminal_(tidex_cli::stderr_is_terminal()) {
    tidex_cli::begin_command();
  }
  ~CommandRun() override { end(); }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  bool stop_requested() override {
    if (tidex_cli::stop_requested()) {
      stopped_ = true;
    }
    return stopped_;
  }

  void progress(std::uint64_t done, std::uint64_t total) override {
    if (!terminal_ || std::chrono::steady_clock::now() - start_ < kShownAfter) {
      return;
    }
    const std::string_view clear = tidex_cli::clear_line();
    std::fprintf(stderr, "%.*s%.*s: %llu / %llu", static_cast<int>(clear.size()), clear.data(),
                 static_cast<int>(name_.size()), name_.data(),
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    std::fflush(stderr);
    shown_ = true;
  }

  // The command has returned: a stop request ends the program again, and
  // the progress line is cleared before anything else is printed.
  void end() {
    tidex_cli::end_command();
    if (shown_) {
      const std::string_view clear = tidex_cli::clear_line();
      std::fwrite(clear.data(), 1, clear.size(), stderr);
      std::fflush(stderr);
      shown_ = false;
    }
  }

  // Whether a stop request stopped the command before its end.
  bool stopped() const { return stopped_; }

 private:
  static constexpr std::chrono::milliseconds kShownAfter{500};

  std::string name_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool shown_ = false;
  bool stopped_ = false;
};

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
  return std::string(tidex_cli::kSynopsis) +
         "\n"
         "With a COMMAND, runs it once with ARGS_JSON (default {}) and prints the\n"
         "result's JSON (exit 0) or the error text on standard error (exit 1).\n"
         "Without one, runs a session: one JSON line {\"cmd\": NAME, \"args\": {...}}\n"
         "per call on standard input, one line {\"ok\": VALUE} or {\"error\": \"TEXT\"}\n"
         "per answer, and one history of moves, so that undo works within it.\n"
         "With watch, organises the files that arrive on the Desktop once they\n"
         "settle until SIGTERM or SIGINT, one line {\"ok\": N} per batch; ARGS_JSON\n"
         "holds \"prefix\" and \"excluded\" (required) and \"settleMs\" (2000).\n"
         "\n" +
         command_list() +
         "\n"
         "See tidex-cli(1).\n";
}

// Runs the command `name` once with its arguments under `run`'s watch; a name
// that is no command fails as the bridge words it.
tidex_lib::CallResult run_one_command(tidex_lib::state::AppState& state, std::string_view name,
                                      std::string_view args_json, CommandRun& run) {
  auto handled =
      tidex_lib::dispatch(tidex_lib::platform::system_platform(), state, run, name, args_json);
  if (!handled) {
    return std::unexpected(tidex_lib::command_not_found(name));
  }
  return std::move(*handled);
}

// One session line: the answer line to print. `stopped` tells whether a stop
// request stopped its command.
std::string answer(tidex_lib::state::AppState& state, const std::string& line, bool& stopped) {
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
  const std::string& name = cmd->get_ref<const std::string&>();
  CommandRun run(name);
  auto result = run_one_command(state, name, args_json, run);
  run.end();
  stopped = run.stopped();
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
    bool stopped = false;
    std::cout << answer(state, line, stopped) << '\n' << std::flush;
    if (stopped) {
      return kInterruptedStatus;
    }
  }
  return 0;
}

// `tidex-cli watch`: organises arrivals until a stop request (or SIGTERM),
// then finishes the batch in flight and returns 0; returns 1 after printing
// the error when the arguments are bad or the Desktop goes.
int run_watch(std::string_view args_json) {
  namespace automatic = tidex_lib::auto_organize;
  tidex_lib::platform::Platform& os = tidex_lib::platform::system_platform();
  auto decoded = tidex_lib::decode_organize_settings(os, kWatch, args_json);
  if (!decoded) {
    std::cerr << decoded.error() << '\n';
    return 1;
  }
  const automatic::OrganizeSettings settings = std::move(*decoded);
  tidex_lib::state::AppState state;
  // Nothing can undo what the watch moves: it keeps no history, so that its
  // memory does not grow with the files it organises.
  state.history.keep(false);
  automatic::DesktopWatch watch(os, state.put_back,
                                settings.settle.value_or(automatic::kDefaultSettle));
  tidex_cli::begin_watch(watch);
  int status = 0;
  if (auto opened = watch.open(); !opened) {
    std::cerr << tidex_lib::error_text(opened.error()) << '\n';
    status = 1;
  }
  while (status == 0) {
    auto batch = watch.next_batch();
    if (!batch) {
      std::cerr << tidex_lib::error_text(batch.error()) << '\n';
      status = 1;
      break;
    }
    if (batch->empty()) {
      break;  // stopped
    }
    auto organised = automatic::organize_batch(os, state, settings, watch, *batch);
    if (!organised) {
      std::cerr << tidex_lib::error_text(organised.error()) << '\n';
      status = 1;
      break;
    }
    // Each file's failure once; the watch tries it again later.
    for (const std::string& failure : organised->told) {
      std::cerr << failure << '\n';
    }
    if (organised->moved > 0) {
      std::cout << "{\"ok\":" << organised->moved << "}\n" << std::flush;
    }
  }
  tidex_cli::end_watch();
  return status;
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
  tidex_cli::install_stop_requests();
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
  if (first == kWatch) {
    return run_watch(argc == 3 ? std::string_view(argv[2]) : std::string_view("{}"));
  }
  tidex_lib::state::AppState state;
  CommandRun run(first);
  auto result = run_one_command(
      state, first, argc == 3 ? std::string_view(argv[2]) : std::string_view("{}"), run);
  run.end();
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  std::cout << *result << '\n';
  return run.stopped() ? kInterruptedStatus : 0;
}
