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
  char buffer[256];
  // GNU strerror_r: returns the message, localised by LC_MESSAGES.
  return strerror_r(error.code, buffer, sizeof buffer);
}

}  // namespace tidex_lib::platform
