#include "platform/windows/windows_errors.hpp"

#include <windows.h>

#include <iterator>

#include "platform/windows/windows_text.hpp"

namespace tidex_lib::platform {

bool is_already_exists(unsigned long code) {
  return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

bool is_not_found(unsigned long code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

ErrorKind error_kind(int code) {
  const auto system_code = static_cast<unsigned long>(code);
  if (is_already_exists(system_code)) {
    return ErrorKind::kAlreadyExists;
  }
  if (is_not_found(system_code)) {
    return ErrorKind::kNotFound;
  }
  switch (system_code) {
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::kNoSpace;
    default:
      break;
  }
  return ErrorKind::kOther;
}

std::string error_message(const OsError& error) {
  return system_message(static_cast<unsigned long>(error.code));
}

std::string system_message(unsigned long code) {
  wchar_t buffer[2048];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  if (length == 0) {
    return "Unknown error " + std::to_string(code);
  }
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) {
    --length;
  }
  return utf8_from_wide(std::wstring_view(buffer, length));
}

}  // namespace tidex_lib::platform
