// What the wine end-to-end cases need of Windows itself, which a Unix shell
// cannot do:
//
//   tidex-test-console hold PATH RELEASE
//       opens PATH for writing (sharing reads only, as a browser writing a
//       download does), writes to it, and keeps it open until the file
//       RELEASE exists; then writes again and closes it.
//   tidex-test-console ctrl-break READY PROGRAM [ARG...]
//       runs PROGRAM in a process group of its own in this helper's
//       console (made when there is none), its standard handles this
//       helper's; once the file READY exists, sends the group Ctrl+Break
//       and exits with the program's status: 124 when it does not end
//       within 20 s, 77 when the system does not send the event.
//
// Paths and arguments are Windows paths and arrive as the command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/windows_process.hpp"

namespace {

constexpr int kNotSent = 77;

bool exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Waits up to 30 s for `path` to exist.
bool wait_for(const wchar_t* path) {
  for (int i = 0; i < 3000; ++i) {
    if (exists(path)) {
      return true;
    }
    Sleep(10);
  }
  return false;
}

bool write_text(HANDLE file, const char* text) {
  DWORD written = 0;
  return WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr) != 0;
}

int hold(const wchar_t* path, const wchar_t* release) {
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold: CreateFileW failed: %lu\n", GetLastError());
    return 2;
  }
  write_text(file, "first part\n");
  FlushFileBuffers(file);
  const bool released = wait_for(release);
  write_text(file, "second part\n");
  CloseHandle(file);
  return released ? 0 : 3;
}

// The command line of the program argv[first] and the arguments after it.
std::wstring command_line(int argc, wchar_t** argv, int first) {
  const std::vector<std::wstring> arguments(argv + first + 1, argv + argc);
  return tidex_lib::platform::command_line(argv[first], arguments);
}

int ctrl_break(const wchar_t* ready, int argc, wchar_t** argv, int first) {
  // A console to share: the events go to the processes attached to one.
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    FreeConsole();
    AllocConsole();
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring line = command_line(argc, argv, first);
  // A group of its own, which Ctrl+Break is sent to.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "ctrl-break: CreateProcessW failed: %lu\n", GetLastError());
    return 2;
  }
  int status = 0;
  if (!wait_for(ready)) {
    std::fprintf(stderr, "ctrl-break: %ls never appeared\n", ready);
    status = 2;
  } else if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId)) {
    std::fprintf(stderr, "the system sends no Ctrl+Break (error %lu)\n", GetLastError());
    status = kNotSent;
  } else if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "ctrl-break: the program did not end\n");
    status = 124;
  }
  if (status != 0) {
    TerminateProcess(process.hProcess, 125);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    status = static_cast<int>(code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"hold") {
    return hold(argv[2], argv[3]);
  }
  if (argc >= 4 && std::wstring(argv[1]) == L"ctrl-break") {
    return ctrl_break(argv[2], argc, argv, 3);
  }
  std::fprintf(stderr,
               "usage: tidex-test-console hold PATH RELEASE | ctrl-break READY PROGRAM...\n");
  return 2;
}
