/*
 * Builds the failure values that commands return and maps their kinds. A platform error enters
 * through the factory for system calls, which keeps the error itself and derives the kind from it;
 * a refused move goes through that same factory and then gains an obstacle. Failures that no
 * system call gave carry no platform error. Nothing here holds state, so the functions may be
 * called in any order.
 */
#include "core/command_error.hpp"

#include <utility>

namespace tidex_lib {

CommandError CommandError::system(const platform::OsError& error, std::filesystem::path path,
                                  std::filesystem::path destination) {
  // The initialisers are positional and must follow the field order of the struct: kind, os, path,
  // destination, argument, obstacle.
  return CommandError{command_kind(error.kind), error,        std::move(path),
                      std::move(destination),   std::nullopt, {}};
}

CommandError CommandError::blocked_move(const platform::OsError& error, std::filesystem::path path,
                                        std::filesystem::path destination) {
  CommandError blocked = system(error, std::move(path), std::move(destination));
  // Copied from the built value, since the parameter was moved from one line earlier. Both fields
  // then hold the same path.
  blocked.obstacle = blocked.destination;
  return blocked;
}

CommandError CommandError::of(Kind kind, std::filesystem::path path) {
  return CommandError{kind, std::nullopt, std::move(path), {}, std::nullopt, {}};
}

CommandError CommandError::bad_argument(std::string_view command, std::string_view key,
                                        std::string reason) {
  // The two views are copied into strings, so the error may outlive the argument text they point
  // into.
  return CommandError{Kind::kBadArguments,
                      std::nullopt,
                      {},
                      {},
                      BadArgument{std::string(command), std::string(key), std::move(reason)},
                      {}};
}

CommandError::Kind command_kind(platform::ErrorKind kind) {
  using platform::ErrorKind;
  switch (kind) {
    case ErrorKind::kAlreadyExists:
      return CommandError::Kind::kAlreadyExists;
    case ErrorKind::kNotFound:
      return CommandError::Kind::kNotFound;
    case ErrorKind::kPermissionDenied:
      return CommandError::Kind::kPermissionDenied;
    case ErrorKind::kNoSpace:
      return CommandError::Kind::kNoSpace;
    case ErrorKind::kProgramNotFound:
      return CommandError::Kind::kProgramNotFound;
    case ErrorKind::kWatchLimit:
      return CommandError::Kind::kWatchLimit;
    // Four refusals share one kind; which of them it was stays readable in `os` when the error
    // came through `system`.
    case ErrorKind::kTargetIsLink:
    case ErrorKind::kTargetNotFolder:
    case ErrorKind::kTargetOtherOwner:
    case ErrorKind::kTargetOtherVolume:
      return CommandError::Kind::kRefusedTarget;
    case ErrorKind::kOther:
      break;
  }
  // Reached by kOther, and by any value that no case names.
  return CommandError::Kind::kSystem;
}

// Each result views a string literal, so it stays valid for the whole run.
std::string_view kind_name(CommandError::Kind kind) {
  using Kind = CommandError::Kind;
  switch (kind) {
    case Kind::kNoDesktop:
      return "no-desktop";
    case Kind::kNothingToUndo:
      return "nothing-to-undo";
    case Kind::kBadArguments:
      return "bad-arguments";
    case Kind::kInvalidName:
      return "invalid-name";
    case Kind::kNotFound:
      return "not-found";
    case Kind::kAlreadyExists:
      return "exists";
    case Kind::kPermissionDenied:
      return "permission";
    case Kind::kNoSpace:
      return "no-space";
    case Kind::kProgramNotFound:
      return "program-not-found";
    case Kind::kClockBeforeEpoch:
      return "clock-before-epoch";
    case Kind::kWatchLimit:
      return "watch-limit";
    case Kind::kRefusedTarget:
      return "refused-target";
    case Kind::kDesktopChanged:
      return "desktop-changed";
    case Kind::kWatchedDesktopChanged:
      return "watched-desktop-changed";
    case Kind::kSystem:
      break;
  }
  return "system";
}

}  // namespace tidex_lib
