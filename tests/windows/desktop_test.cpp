// The Desktop through the known-folder lookup, redirected by the prefix's
// "User Shell Folders" registry value. The value is shared by every process
// of the prefix, so these cases run one at a time (RESOURCE_LOCK).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/windows_paths.hpp"
#include "platform/windows/windows_platform.hpp"
#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

using tidex_windows_test::TempFolder;
using tidex_windows_test::utf8_path;
namespace fs = std::filesystem;

constexpr const wchar_t* kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Sets the Desktop value for the life of this object, then puts the old one
// back.
class DesktopValue {
 public:
  DesktopValue() {
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    if (RegQueryValueExW(key_, L"Desktop", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      saved_.emplace(size / sizeof(wchar_t), L'\0');
      RegQueryValueExW(key_, L"Desktop", nullptr, &type_, reinterpret_cast<BYTE*>(saved_->data()),
                       &size);
    }
  }
  ~DesktopValue() {
    if (saved_) {
      RegSetValueExW(key_, L"Desktop", 0, type_, reinterpret_cast<const BYTE*>(saved_->data()),
                     static_cast<DWORD>(saved_->size() * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_, L"Desktop");
    }
    RegCloseKey(key_);
  }
  DesktopValue(const DesktopValue&) = delete;
  DesktopValue& operator=(const DesktopValue&) = delete;

  void set(const std::wstring& value) {
    ASSERT_EQ(RegSetValueExW(key_, L"Desktop", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

 private:
  HKEY key_ = nullptr;
  DWORD type_ = REG_EXPAND_SZ;
  std::optional<std::wstring> saved_;
};

TEST(KnownDesktop, FollowsTheRegistryValueAtEveryCall) {
  TempFolder temp;
  const fs::path first = temp.path() / utf8_path("デスクトップ");
  const fs::path second = temp.path() / utf8_path("◇Desk");
  ASSERT_TRUE(CreateDirectoryW(system_path(first).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(system_path(second).c_str(), nullptr));

  DesktopValue value;
  WindowsPlatform os;
  value.set(first.wstring());
  EXPECT_EQ(os.desktop_path(), first);
  value.set(second.wstring());
  EXPECT_EQ(os.desktop_path(), second) << "looked up afresh, never cached";
}

TEST(KnownDesktop, ExpandsEnvironmentStrings) {
  TempFolder temp;
  const fs::path desk = temp.path() / "Desk";
  ASSERT_TRUE(CreateDirectoryW(system_path(desk).c_str(), nullptr));
  DesktopValue value;
  tidex_windows_test::ScopedEnvironment where(L"TIDEX_TEST_DESK", temp.path().wstring());
  value.set(L"%TIDEX_TEST_DESK%\\Desk");
  EXPECT_EQ(WindowsPlatform().desktop_path(), desk);
}

TEST(KnownDesktop, AValueNamingNoFolderIsNoDesktop) {
  TempFolder temp;
  DesktopValue value;
  value.set((temp.path() / "missing").wstring());
  EXPECT_EQ(WindowsPlatform().desktop_path(), std::nullopt);
  EXPECT_FALSE(CreateDirectoryW(system_path(temp.path() / "missing" / "x").c_str(), nullptr))
      << "the lookup created nothing";
}

TEST(KnownDesktop, AValueNamingAFileIsNoDesktop) {
  TempFolder temp;
  tidex_windows_test::write_file(temp.path() / "desk.txt", "not a folder");
  DesktopValue value;
  value.set((temp.path() / "desk.txt").wstring());
  EXPECT_EQ(WindowsPlatform().desktop_path(), std::nullopt);
}

TEST(KnownDesktop, TheDefaultIsTheProfilesDesktop) {
  DesktopValue value;
  value.set(L"%USERPROFILE%\\Desktop");
  wchar_t profile[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  EXPECT_EQ(WindowsPlatform().desktop_path(), fs::path(profile) / "Desktop");
}

}  // namespace
}  // namespace tidex_lib::platform
