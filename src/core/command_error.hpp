#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace tidex_lib {

// Why a command failed, as a value its caller can act on: what went wrong,
// the system's error when a system call failed, and the entries involved.
// No text is made here; the bridge makes the one the user reads
// (core/error_text.hpp).
struct CommandError {
  enum class Kind : std::uint8_t {
    kNoDesktop,         // the system names no Desktop folder, or it is not a folder
    kNothingToUndo,     // the history holds no batch of moves
    kBadArguments,      // a call's arguments do not decode; `argument` tells which
    kInvalidName,       // a name that cannot be one entry directly in its folder
    kNotFound,          // the entry, or a folder on the way to it, is missing
    kAlreadyExists,     // the name is taken
    kPermissionDenied,  // the system refused access
    kNoSpace,           // the volume, or the user's quota on it, is full
    kProgramNotFound,   // the system's helper program is not installed
    kClockBeforeEpoch,  // the clock stands before 1970: no time suffix can be made
    kWatchLimit,        // a system limit on folder watches is reached
    // What stands at a target folder's name (`path`) is not a real folder of
    // the Desktop's owner on its volume; `os` tells why
    // (platform::is_refused_target). Nothing was moved into it.
    kRefusedTarget,
    // The Desktop (`path`) an undo would move back into is no longer the
    // folder its batch was recorded in (replaced, or now a link elsewhere).
    kDesktopChanged,
    // The Desktop a watch opened is no longer the one configured, or its path
    // (`path`, the configured Desktop now) names another folder: the watch
    // ends without moving anything more.
    kWatchedDesktopChanged,
    kSystem,  // any other failed system call
  };

  // Which argument of which call did not decode, and why (the decoder's
  // reason, such as "invalid type: null, expected a string").
  struct BadArgument {
    std::string command;
    std::string key;
    std::string reason;
  };

  // The failure of a system call on `path` (and `destination` for a move),
  // of the kind its platform error tells: kNotFound, kAlreadyExists,
  // kPermissionDenied, kNoSpace, kProgramNotFound, kWatchLimit, kRefusedTarget,
  // else kSystem.
  static CommandError system(const platform::OsError& error, std::filesystem::path path = {},
                             std::filesystem::path destination = {});

  // A move from `path` to `destination` that the system refused because an
  // entry stands at `destination`: the failure of `system`, with that entry
  // as the obstacle the user's text names.
  static CommandError blocked_move(const platform::OsError& error, std::filesystem::path path,
                                   std::filesystem::path destination);

  // A failure of `kind` that no system call gave.
  static CommandError of(Kind kind, std::filesystem::path path = {});

  // The call's argument `key` of `command` did not decode, for `reason`;
  // an empty `key` for the argument text as a whole.
  static CommandError bad_argument(std::string_view command, std::string_view key,
                                   std::string reason);

  Kind kind;
  std::optional<platform::OsError> os;  // the system's error, when a system call failed
  std::filesystem::path path;           // the entry (or the refused name) acted on; may be empty
  std::filesystem::path destination;    // where a move was going; empty for other steps
  std::optional<BadArgument> argument;  // for kBadArguments only
  // The entry that stands in the way of a move back, which the user must
  // clear before trying again; named first in the text. Empty for others.
  std::filesystem::path obstacle;
};

// The kind's name as a short stable word, such as "not-found" or
// "no-space", for logs and test output.
std::string_view kind_name(CommandError::Kind kind);

// The kind a command reports for a failed system call of platform kind
// `kind`.
CommandError::Kind command_kind(platform::ErrorKind kind);

}  // namespace tidex_lib
