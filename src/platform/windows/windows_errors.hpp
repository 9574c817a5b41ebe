#pragma once

#include <string>

#include "platform/platform.hpp"

// What the Windows layer knows of a failed system call's error code (the
// value of GetLastError). It also defines platform.hpp's `error_kind`
// (already exists: 183 and 80; not found: 2 and 3; permission denied: 5;
// no space: 112 and 39) and `error_message`
// (`system_message`).
namespace tidex_lib::platform {

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ALREADY_EXISTS.
inline constexpr unsigned long kWindowsFileNotFound = 2;
inline constexpr unsigned long kWindowsPathNotFound = 3;
inline constexpr unsigned long kWindowsAlreadyExists = 183;

// True for the codes of a taken name: ERROR_ALREADY_EXISTS (183, what a
// rename or a folder creation reports) and ERROR_FILE_EXISTS (80, what
// creating a file reports).
bool is_already_exists(unsigned long code);

// True for the codes of a missing file or folder, or a missing folder on the
// way to it.
bool is_not_found(unsigned long code);

// The system's message for `code` in the user's language (FormatMessageW),
// without its trailing line break, as UTF-8, such as "The system cannot find
// the file specified." When the system has no message for the code:
// "Unknown error N".
std::string system_message(unsigned long code);

}  // namespace tidex_lib::platform
