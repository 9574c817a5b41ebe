// The Run value behind the login item, against the prefix's own registry:
// its data quotes the program's path (spaces and all), it reads on only for
// this program, and turning it off removes it.
#include "platform/login_item.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

const LoginProgram kProgram{"com.velmora.tidex", "Tidex", {}};

// The Run value named Tidex, as reg.exe or any reader finds it; nothing
// when there is none.
std::optional<std::wstring> run_value() {
  wchar_t data[2048];
  DWORD bytes = sizeof data;
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Tidex", RRF_RT_ANY, &type, data, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  return std::wstring(data);
}

void set_run_value(const std::wstring& data) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidex", REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// One case: the prefix's one Run key is shared by nothing else of the suite.
TEST(RunValue, OnWritesTheQuotedPathAndOffRemovesIt) {
  const auto item = system_login_item(kProgram);
  ASSERT_TRUE(item->disable());
  EXPECT_FALSE(run_value());
  EXPECT_EQ(item->location(), "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Tidex");

  const fs::path program = L"C:\\Program Files\\Tidex Apps\\tidex.exe";
  EXPECT_FALSE(item->enabled(program));
  ASSERT_TRUE(item->enable(program));
  EXPECT_EQ(run_value(), L"\"C:\\Program Files\\Tidex Apps\\tidex.exe\" --hidden");
  EXPECT_TRUE(item->enabled(program));
  // Paths name one file whatever the case of their letters.
  EXPECT_TRUE(item->enabled(L"c:\\program files\\tidex apps\\TIDEX.EXE"));
  // Another copy of the program, or a path that only begins the same.
  EXPECT_FALSE(item->enabled(L"C:\\Users\\me\\Downloads\\tidex.exe"));
  EXPECT_FALSE(item->enabled(L"C:\\Program Files\\Tidex Apps\\tidex.exe.old"));
  EXPECT_FALSE(item->enabled(L"C:\\Program"));

  // Values written by others: unquoted, another program's.
  struct Case {
    const wchar_t* data;
    bool on;
  };
  const Case cases[] = {
      {L"C:\\Tidex\\tidex.exe --hidden", true},
      {L"  \"C:\\Tidex\\tidex.exe\"", true},
      {L"\"C:\\Other\\tidex.exe\" --hidden", false},
      {L"\"C:\\Tidex\\tidex.exe", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    set_run_value(c.data);
    EXPECT_EQ(item->enabled(L"C:\\Tidex\\tidex.exe"), c.on) << fs::path(c.data).string();
  }

  ASSERT_TRUE(item->enable(program));
  ASSERT_TRUE(item->disable());
  EXPECT_FALSE(run_value());
  EXPECT_FALSE(item->enabled(program));
  EXPECT_TRUE(item->disable());  // nothing there: no error
}

}  // namespace
}  // namespace tidex_lib::platform
