// Fuzz target: the bridge's argument decoding and the commands, on a
// Desktop held in memory (the real file system is never touched).
//
// An input is a list of lines. A setup line builds the Desktop: a keyword,
// a space, then fields separated by "|"; names are relative to the Desktop
// and missing parents are created:
//   file NAME[|CONTENT]      folder NAME      link NAME|TARGET
//   trash NAME[|CONTENT]     (a file in the trash)
//   fail CALL|NAME|ERRNO[|NTH]     the NTH call of CALL on NAME fails (every
//                                  one when NTH is 0 or absent); CALL: list
//                                  next (an entry of NAME's listings)
//                                  attributes same-file rename create
//                                  create-all remove-file remove-folder
//                                  empty-trash
//   old NAME                 (last written two days ago)
//   nodesktop
// Lines starting with "//" are comments. TIDEX_FUZZ_TRACE set in the
// environment prints each call and its reply. Any other line is a call: the
// command name, a space, the arguments' JSON (the rest of the line, "{}"
// when there is none).
//
// Besides crashes and sanitizer reports, it stops at any call that breaks
// what its command promises, as the contract's `changes` says: a preview
// changes nothing; a move loses, adds or changes no file or link anywhere;
// a removal only removes files; emptying the trash leaves the Desktop as it
// was. A call refused before it ran changes nothing; nothing outside the
// Desktop changes but the trash (unless a link on the Desktop leads out of
// it); a success is valid JSON.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/state/app_state.hpp"
#include "support/fault_platform.hpp"
#include "support/memory_platform.hpp"

namespace {

using tidex_lib::contract::Changes;
using tidex_lib::contract::Command;
using tidex_test::FaultPlatform;
using tidex_test::MemoryPlatform;
namespace fs = std::filesystem;

[[noreturn]] void broken(const std::string& what, std::string_view command) {
  std::fprintf(stderr, "broken promise: %s (command %.*s)\n", what.c_str(),
               static_cast<int>(command.size()), command.data());
  std::abort();
}

// Every file and link in the tree, by what it is: a move keeps this.
std::multiset<std::string> leaves(const std::map<std::string, std::string>& tree) {
  std::multiset<std::string> out;
  for (const auto& [path, what] : tree) {
    if (what != "dir") {
      out.insert(what);
    }
  }
  return out;
}

// The next "|"-separated field of `rest`, taken off it.
std::string next_field(std::string_view& rest) {
  const std::size_t end = std::min(rest.find('|'), rest.size());
  std::string field(rest.substr(0, end));
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return field;
}

std::optional<FaultPlatform::Call> call_named(std::string_view name) {
  using Call = FaultPlatform::Call;
  static const std::map<std::string_view, Call> kCalls = {
      {"list", Call::kList},
      {"next", Call::kNext},
      {"attributes", Call::kAttributes},
      {"same-file", Call::kSameFile},
      {"rename", Call::kRename},
      {"create", Call::kCreateFolder},
      {"create-all", Call::kCreateFolders},
      {"open-folder", Call::kOpenFolder},
      {"open-target", Call::kOpenTargetFolder},
      {"remove-file", Call::kRemoveFile},
      {"remove-folder", Call::kRemoveFolder},
      {"empty-trash", Call::kEmptyTrash},
  };
  const auto found = kCalls.find(name);
  return found == kCalls.end() ? std::nullopt : std::optional(found->second);
}

int number(const std::string& text) {
  int value = 0;
  for (const char c : text.substr(0, 6)) {
    if (c < '0' || c > '9') {
      break;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Applies a setup line; false when the line is a call.
bool setup(MemoryPlatform& os, FaultPlatform& faulty, const fs::path& desktop,
           const fs::path& trash, std::string_view line, int line_number) {
  const std::size_t space = line.find(' ');
  const std::string_view keyword = line.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
  const std::string unique = "#" + std::to_string(line_number);
  if (keyword == "file") {
    const std::string name = next_field(rest);
    os.add_file(desktop / name, rest.empty() ? unique : std::string(rest));
  } else if (keyword == "folder") {
    os.add_folder(desktop / next_field(rest));
  } else if (keyword == "link") {
    const std::string name = next_field(rest);
    os.add_link(desktop / name, next_field(rest));
  } else if (keyword == "trash") {
    const std::string name = next_field(rest);
    os.add_file(trash / name, rest.empty() ? unique : std::string(rest));
  } else if (keyword == "fail") {
    const auto call = call_named(next_field(rest));
    const std::string name = next_field(rest);
    const int code = number(next_field(rest));
    const int nth = number(next_field(rest));
    if (call) {
      const bool pathless = *call == FaultPlatform::Call::kEmptyTrash;
      faulty.fail({*call, nth,
                   pathless       ? fs::path()
                   : name.empty() ? desktop
                                  : desktop / name},
                  tidex_lib::platform::OsError(code));
    }
  } else if (keyword == "old") {
    os.set_modified(desktop / next_field(rest), os.now() - std::chrono::hours(48));
  } else if (keyword == "nodesktop") {
    os.set_desktop(std::nullopt);
  } else {
    return false;
  }
  return true;
}

// The entries of a whole-tree snapshot that lie outside `desktop`.
std::map<std::string, std::string> outside(const std::map<std::string, std::string>& tree,
                                           const fs::path& desktop) {
  const std::string inside = desktop.relative_path().string();
  std::map<std::string, std::string> out;
  for (const auto& [path, what] : tree) {
    if (path != inside && !path.starts_with(inside + "/")) {
      out.emplace(path, what);
    }
  }
  return out;
}

void check_call(MemoryPlatform& os, FaultPlatform& faulty, tidex_lib::state::AppState& state,
                const fs::path& desktop, bool desktop_has_links, std::string_view line) {
  const std::size_t space = line.find(' ');
  const std::string command(line.substr(0, space));
  const std::string args =
      space == std::string_view::npos ? std::string("{}") : std::string(line.substr(space + 1));

  const auto before = os.snapshot();
  const auto desktop_before = os.snapshot(desktop);
  const auto result = tidex_lib::dispatch(faulty, state, command, args);
  const auto after = os.snapshot();
  if (std::getenv("TIDEX_FUZZ_TRACE") != nullptr) {  // to see what an input does
    const std::string reply = !result               ? "(not a command)"
                              : result->has_value() ? "ok " + **result
                                                    : "error " + result->error();
    std::fprintf(stderr, "%s -> %s\n", command.c_str(), reply.substr(0, 300).c_str());
  }

  if (!result || (!result->has_value() && result->error().starts_with("invalid args `"))) {
    if (before != after) {
      broken("a call refused before it ran changed the tree", command);
    }
    return;
  }
  if (result->has_value() && !nlohmann::json::accept(**result)) {
    broken("a success that is not JSON: " + **result, command);
  }
  // What the command may change, as the contract declares it.
  const auto table = tidex_lib::command_table();
  const auto declared = std::ranges::find(table, command, &Command::name);
  if (declared == table.end()) {
    broken("a call answered that is no command", command);
  }
  if (!desktop_has_links && declared->changes != Changes::kTrash &&
      outside(before, desktop) != outside(after, desktop)) {
    broken("something outside the Desktop changed", command);
  }
  switch (declared->changes) {
    case Changes::kNothing:
      if (before != after) {
        broken("a preview changed the tree", command);
      }
      break;
    case Changes::kPlaces:
      if (leaves(before) != leaves(after)) {
        broken("files or links were lost, added or changed", command);
      }
      break;
    case Changes::kRemovals: {
      const auto kept = leaves(after);
      const auto had = leaves(before);
      if (!std::includes(had.begin(), had.end(), kept.begin(), kept.end())) {
        broken("files or links were added or changed", command);
      }
      break;
    }
    case Changes::kTrash:
      if (desktop_before != os.snapshot(desktop)) {
        broken("emptying the trash changed the Desktop", command);
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path desktop = "/home/user/Desktop";
  const fs::path trash = "/home/user/.local/share/Trash/files";
  MemoryPlatform os(desktop, trash);
  FaultPlatform faulty(os);
  tidex_lib::state::AppState state;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  int line_number = 0;
  bool desktop_has_links = false;
  while (start < input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (line.empty() || line.starts_with("//")) {
      continue;
    }
    if (line.starts_with("link ")) {
      desktop_has_links = true;
    }
    if (!setup(os, faulty, desktop, trash, line, line_number)) {
      check_call(os, faulty, state, desktop, desktop_has_links, line);
    }
  }
  return 0;
}
