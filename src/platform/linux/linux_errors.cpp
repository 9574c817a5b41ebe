// The kinds and messages of errno values.
#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"

namespace tidex_lib::platform {

ErrorKind error_kind(int code) {
  switch (code) {
    case EEXIST:
      return ErrorKind::kAlreadyExists;
    case ENOENT:
    case ENOTDIR:  // a file stands where a folder on the way should be
      return ErrorKind::kNotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::kNoSpace;
    default:
      return ErrorKind::kOther;
  }
}

std::string error_message(const OsError& error) {
  // The system's words for these ("Too many open files", "No space left on
  // device") read as another fault: the limit is named instead, with the
  // setting that raises it.
  if (error.kind == ErrorKind::kWatchLimit && error.code == EMFILE) {
    return "The limit on inotify instances is reached (sysctl fs.inotify.max_user_instances)";
  }
  if (error.kind == ErrorKind::kWatchLimit && error.code == ENOSPC) {
    return "The limit on inotify watches is reached (sysctl fs.inotify.max_user_watches)";
  }
  char buffer[256];
  // GNU strerror_r: returns the message, localised by LC_MESSAGES.
  return strerror_r(error.code, buffer, sizeof buffer);
}

}  // namespace tidex_lib::platform
