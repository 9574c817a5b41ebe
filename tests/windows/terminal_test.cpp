// Where tidex-cli draws its progress line: on a console only, never on
// what standard error was redirected to.
#include "cli/terminal.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/windows_paths.hpp"
#include "windows_test_support.hpp"

namespace tidex_cli {
namespace {

using tidex_windows_test::TempFolder;

// Standard error set to a handle for the life of this object.
class StandardError {
 public:
  explicit StandardError(HANDLE handle) : saved_(GetStdHandle(STD_ERROR_HANDLE)) {
    SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardError() { SetStdHandle(STD_ERROR_HANDLE, saved_); }
  StandardError(const StandardError&) = delete;
  StandardError& operator=(const StandardError&) = delete;

 private:
  HANDLE saved_;
};

TEST(Terminal, RedirectedStandardErrorIsNoTerminal) {
  TempFolder temp;
  const std::wstring file_path = tidex_lib::platform::system_path(temp.path() / L"stderr.txt");
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  struct Case {
    const char* what;
    HANDLE handle;
  };
  const Case cases[] = {
      {"NUL", CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)},
      {"a file",
       CreateFileW(file_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)},
      {"a pipe", write_end},
      {"no handle", nullptr},
  };
  for (const Case& c : cases) {
    if (c.handle != nullptr) {
      ASSERT_NE(c.handle, INVALID_HANDLE_VALUE) << c.what;
    }
    StandardError redirected(c.handle);
    EXPECT_FALSE(stderr_is_terminal()) << c.what;
  }
  for (const Case& c : cases) {
    if (c.handle != nullptr) {
      CloseHandle(c.handle);
    }
  }
  CloseHandle(read_end);
}

}  // namespace
}  // namespace tidex_cli
