#pragma once

#include <string>

#include "core/command_error.hpp"

namespace tidex_lib {

// The text the user reads for `error`, the only place where a failure
// becomes text. A failed system call reads as the system's message in the
// user's language followed by " (os error N)" with its code, such as "File
// exists (os error 17)" here or "File already exists. (os error 183)" on
// Windows; the program's own failures read as:
//   kNoDesktop         "デスクトップディレクトリが見つかりません"
//   kNothingToUndo     "元に戻す履歴がありません。"
//   kInvalidName       "無効なファイル名" (when no system call refused it)
//   kProgramNotFound   "program not found"
//   kClockBeforeEpoch  "second time provided was later than self"
//   kBadArguments      "invalid args `{key}` for command `{command}`: {reason}",
//                      or, for the argument text as a whole (no key),
//                      "invalid args for command `{command}`: {reason}"
// Paths are not part of the text, but for a move back that an entry stands in
// the way of (an error with an `obstacle`): that entry's path comes first,
// "{obstacle}: File exists (os error 17)".
// Kept byte for byte, since callers match them rather than show them: the
// clock's "second time provided was later than self", "program not found",
// and the call texts ("invalid args ..." with its reasons, and the bridge's
// "Command {name} not found"), which the page and scripts driving tidex-cli
// read as they always did. Change them only together with their readers.
std::string error_text(const CommandError& error);

}  // namespace tidex_lib
