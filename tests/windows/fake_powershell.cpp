// A stand-in for powershell.exe in the Windows suite. It prints what
// TIDEX_FAKE_POWERSHELL_PRINT holds (UTF-8), TIDEX_FAKE_POWERSHELL_REPEAT
// times (default once), writes noise to standard error, and records how it
// was started in the file TIDEX_FAKE_POWERSHELL_RECORD: the raw command line,
// then each argument as the system splits it, then what standard input held
// ("stdin=" and its byte count), each followed by a NUL character. It exits
// with TIDEX_FAKE_POWERSHELL_EXIT (default 0).
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/windows/windows_text.hpp"

namespace {

using tidex_lib::platform::utf8_from_wide;

std::optional<std::wstring> environment(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  if (length == 0 || length >= 32768) {
    return std::nullopt;
  }
  return std::wstring(buffer, length);
}

void write_all(HANDLE handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace

int main() {
  std::size_t input_bytes = 0;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &read, nullptr) &&
         read > 0) {
    input_bytes += read;
  }

  if (const auto record = environment(L"TIDEX_FAKE_POWERSHELL_RECORD")) {
    std::string text = utf8_from_wide(GetCommandLineW());
    text += '\0';
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
      text += utf8_from_wide(arguments[i]);
      text += '\0';
    }
    LocalFree(arguments);
    text += "stdin=" + std::to_string(input_bytes);
    text += '\0';
    const HANDLE file = CreateFileW(record->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      write_all(file, text);
      CloseHandle(file);
    }
  }

  write_all(GetStdHandle(STD_ERROR_HANDLE), "fake powershell: noise on standard error\r\n");
  if (const auto print = environment(L"TIDEX_FAKE_POWERSHELL_PRINT")) {
    const auto repeat = environment(L"TIDEX_FAKE_POWERSHELL_REPEAT");
    const long times = repeat ? std::wcstol(repeat->c_str(), nullptr, 10) : 1;
    const std::string text = utf8_from_wide(*print);
    for (long i = 0; i < times; ++i) {
      write_all(GetStdHandle(STD_OUTPUT_HANDLE), text);
    }
  }
  const auto exit_code = environment(L"TIDEX_FAKE_POWERSHELL_EXIT");
  return exit_code ? static_cast<int>(std::wcstol(exit_code->c_str(), nullptr, 10)) : 0;
}
