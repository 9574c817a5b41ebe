#include "windows_test_support.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/windows/windows_paths.hpp"
#include "platform/windows/windows_text.hpp"
#include "platform/windows/windows_time.hpp"

namespace tidex_windows_test {

using tidex_lib::platform::system_path;

namespace {

std::atomic<int> folder_counter{0};

std::optional<std::wstring> environment_value(const std::wstring& name) {
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) {
    return std::nullopt;
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  value.resize(length);
  return value;
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_GT(length, 0u);
  path_ =
      fs::path(std::wstring(temp, length)) / (L"tidex-" + std::to_wstring(GetCurrentProcessId()) +
                                              L"-" + std::to_wstring(folder_counter++));
  EXPECT_TRUE(CreateDirectoryW(system_path(path_).c_str(), nullptr)) << GetLastError();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(fs::path(system_path(path_)), ignored);
}

fs::path utf8_path(std::string_view text) {
  return fs::path(tidex_lib::platform::wide_from_wtf8(text));
}

void write_file(const fs::path& path, const std::string& content) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "create " << path.string() << ": " << GetLastError();
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(wrote && written == content.size());
}

std::optional<std::string> read_file(const fs::path& path) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
    content.append(chunk, read);
  }
  CloseHandle(file);
  return content;
}

void set_read_only(const fs::path& path, bool read_only) {
  const std::wstring target = system_path(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  const DWORD changed = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                                  : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), changed == 0 ? FILE_ATTRIBUTE_NORMAL : changed));
}

void set_modified(const fs::path& path, tidex_lib::platform::Clock::time_point when) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  const auto ticks = tidex_lib::platform::file_time_from_time(when);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const BOOL set = SetFileTime(file, nullptr, nullptr, &ft);
  CloseHandle(file);
  ASSERT_TRUE(set);
}

std::vector<Listed> listed(tidex_lib::platform::Platform& os, const fs::path& folder) {
  std::vector<Listed> entries;
  auto listing = os.list(folder);
  EXPECT_TRUE(listing) << "list " << folder.string() << ": "
                       << (listing ? 0 : listing.error().code);
  if (!listing) {
    return entries;
  }
  while (true) {
    auto next = (*listing)->next();
    EXPECT_TRUE(next);
    if (!next || !next->has_value()) {
      break;
    }
    const tidex_lib::platform::DirEntry& entry = **next;
    tidex_lib::platform::EntryKind kind = tidex_lib::platform::EntryKind::kOther;
    if (entry.kind) {
      kind = *entry.kind;
    } else if (auto attributes = os.attributes(folder / entry.name)) {
      kind = attributes->kind;
    }
    entries.push_back({tidex_lib::platform::wtf8_from_wide(entry.name), kind});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return entries;
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::optional<std::wstring>& value)
    : name_(name), saved_(environment_value(name)) {
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableW(name_.c_str(), saved_ ? saved_->c_str() : nullptr);
}

fs::path test_program_folder() {
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(length);
  return fs::path(buffer).parent_path();
}

}  // namespace tidex_windows_test
