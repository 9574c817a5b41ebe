#include "platform/windows/windows_process.hpp"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/windows/windows_errors.hpp"

namespace tidex_lib::platform {
namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::unexpected<ProcessFailure> failure(DWORD code) {
  return std::unexpected(ProcessFailure{is_not_found(code), code});
}

// The null device, opened for the child to inherit.
Handle open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::wstring quote_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments) {
  std::wstring line = quote_argument(program);
  for (const std::wstring& argument : arguments) {
    line += L' ';
    line += quote_argument(argument);
  }
  return line;
}

std::expected<std::string, ProcessFailure> run_capturing_output(
    std::wstring_view program, std::span<const std::wstring> arguments) {
  Handle input = open_null_device(GENERIC_READ);
  Handle errors = open_null_device(GENERIC_WRITE);
  if (!input.valid() || !errors.valid()) {
    return failure(GetLastError());
  }
  // The pipe's write end goes to the child; the read end stays here only.
  Handle read_end;
  Handle write_end;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read_end.out(), write_end.out(), &inherit, 0) ||
      !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
    return failure(GetLastError());
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line.
  std::wstring line = command_line(program, arguments);
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return failure(GetLastError());
  }
  Handle child(process.hProcess);
  Handle thread(process.hThread);
  // Only the child holds the write end now, so the read ends when it exits
  // (and every process it passed the handle to).
  write_end.reset();
  input.reset();
  errors.reset();

  std::string output;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(read_end.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    output.append(chunk, read);
  }
  WaitForSingleObject(child.get(), INFINITE);
  return output;
}

}  // namespace tidex_lib::platform
