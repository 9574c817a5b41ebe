// The "\\?\" form of paths handed to the system's file calls.
#include <gtest/gtest.h>

#include "platform/windows/windows_paths.hpp"

namespace tidex_lib::platform {
namespace {

TEST(SystemPath, PrefixesAbsolutePathsAndResolvesDots) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"C:\\Users\\me\\Desktop", L"\\\\?\\C:\\Users\\me\\Desktop"},
      {L"C:/Users/me/Desktop/a.txt", L"\\\\?\\C:\\Users\\me\\Desktop\\a.txt"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"d:\\x\\", L"\\\\?\\d:\\x"},
      // Names ending in "." or " " are kept; "." and ".." components resolve.
      {L"C:\\Desktop\\name.", L"\\\\?\\C:\\Desktop\\name."},
      {L"C:\\Desktop\\name ", L"\\\\?\\C:\\Desktop\\name "},
      {L"C:\\Desktop\\...", L"\\\\?\\C:\\Desktop\\..."},
      {L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
      {L"C:\\..\\..\\a", L"\\\\?\\C:\\a"},
      {L"C:\\a\\\\b", L"\\\\?\\C:\\a\\b"},
      // Shares.
      {L"\\\\server\\share\\folder\\f.txt", L"\\\\?\\UNC\\server\\share\\folder\\f.txt"},
      {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"//server/share/x", L"\\\\?\\UNC\\server\\share\\x"},
      // Already in system form, device paths, relative paths: unchanged.
      {L"\\\\?\\C:\\a\\..\\b.", L"\\\\?\\C:\\a\\..\\b."},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
      {L"relative\\name.", L"relative\\name."},
      {L"C:relative", L"C:relative"},
      {L"\\rooted", L"\\rooted"},
      {L"\\\\server", L"\\\\server"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(system_path(std::filesystem::path(path)), expected);
  }
}

TEST(SystemPath, LongPathsStayWhole) {
  std::wstring path = L"C:\\base";
  for (int i = 0; i < 40; ++i) {
    path += L"\\folder-" + std::to_wstring(i);
  }
  ASSERT_GT(path.size(), 260u);
  EXPECT_EQ(system_path(std::filesystem::path(path)), L"\\\\?\\" + path);
}

}  // namespace
}  // namespace tidex_lib::platform
