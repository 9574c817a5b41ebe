// The Windows layer's file operations on a temporary folder of the prefix:
// listing, attributes, renames that never replace, folder creation and
// removal, deletion, with odd and long names.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "platform/windows/windows_errors.hpp"
#include "platform/windows/windows_paths.hpp"
#include "platform/windows/windows_platform.hpp"
#include "platform/windows/windows_text.hpp"
#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

using tidex_windows_test::listed;
using tidex_windows_test::Listed;
using tidex_windows_test::read_file;
using tidex_windows_test::set_modified;
using tidex_windows_test::set_read_only;
using tidex_windows_test::TempFolder;
using tidex_windows_test::utf8_path;
using tidex_windows_test::write_file;
namespace fs = std::filesystem;

constexpr int kAlreadyExists = 183;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kDirNotEmpty = 145;
constexpr int kInvalidName = 123;

class WindowsFiles : public ::testing::Test {
 protected:
  WindowsPlatform os;
  TempFolder temp;
  fs::path dir = temp.path();
};

// Names that the Win32 path rules would alter, Unicode names, a 255-unit name.
TEST_F(WindowsFiles, ListsEveryNameAsStoredWithItsKind) {
  const std::string long_name = std::string(251, 'n') + ".txt";
  for (const char* name : {"plain.txt", "◇名前.pdf", "trailing.", "trailing ", "Ünïcode",
                           " leading", "no_extension"}) {
    write_file(dir / utf8_path(name), name);
  }
  write_file(dir / utf8_path(long_name), "long");
  ASSERT_TRUE(os.create_folder(dir / utf8_path("folder")));
  ASSERT_TRUE(os.create_folder(dir / utf8_path("◇PDF")));
  ASSERT_TRUE(os.create_folder(dir / utf8_path("dotted.")));

  const auto file = EntryKind::kFile;
  const auto folder = EntryKind::kFolder;
  std::vector<Listed> expected = {
      {" leading", file},     {"dotted.", folder}, {"folder", folder},  {long_name, file},
      {"no_extension", file}, {"plain.txt", file}, {"trailing ", file}, {"trailing.", file},
      {"Ünïcode", file},      {"◇PDF", folder},    {"◇名前.pdf", file},
  };
  std::sort(expected.begin(), expected.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  EXPECT_EQ(listed(os, dir), expected);
  // Each listed name reaches its own file.
  EXPECT_EQ(read_file(dir / utf8_path("trailing.")), "trailing.");
  EXPECT_EQ(read_file(dir / utf8_path("trailing ")), "trailing ");
}

TEST_F(WindowsFiles, ListingFailuresAndEmptyFolders) {
  EXPECT_TRUE(listed(os, dir).empty());

  auto missing = os.list(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kPathNotFound);

  write_file(dir / "file.txt", "x");
  EXPECT_FALSE(os.list(dir / "file.txt")) << "a file is not a folder to list";
}

TEST_F(WindowsFiles, AttributesTellKindAndLastWrite) {
  write_file(dir / "a.txt", "a");
  ASSERT_TRUE(os.create_folder(dir / "sub"));
  // 100-nanosecond precision, also before 1970.
  const auto when = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(1'700'000'000) + std::chrono::nanoseconds(123'456'700)));
  set_modified(dir / "a.txt", when);
  const auto early = Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(-86'400 * 365)));
  set_modified(dir / "sub", early);

  auto file = os.attributes(dir / "a.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, EntryKind::kFile);
  EXPECT_EQ(file->modified, when);
  auto folder = os.attributes(dir / "sub");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, EntryKind::kFolder);
  EXPECT_EQ(folder->modified, early);

  auto missing = os.attributes(dir / "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNotFound);
  auto no_parent = os.attributes(dir / "missing" / "a.txt");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().code, kPathNotFound);
}

TEST_F(WindowsFiles, RenameMovesAndNeverReplaces) {
  write_file(dir / "a.txt", "A");
  write_file(dir / "taken.txt", "TAKEN");
  ASSERT_TRUE(os.create_folder(dir / "target"));
  write_file(dir / "target" / "REPORT.TXT", "UPPER");
  write_file(dir / "report.txt", "lower");
  ASSERT_TRUE(os.create_folder(dir / "folder"));

  ASSERT_TRUE(os.rename_no_replace(dir / "a.txt", dir / "target" / "a.txt"));
  EXPECT_EQ(read_file(dir / "target" / "a.txt"), "A");
  EXPECT_FALSE(os.entry_exists(dir / "a.txt"));

  struct Case {
    fs::path from;
    fs::path to;
  };
  const std::vector<Case> taken = {
      {dir / "target" / "a.txt", dir / "taken.txt"},        // a file
      {dir / "taken.txt", dir / "folder"},                  // a folder
      {dir / "report.txt", dir / "target" / "report.txt"},  // a name differing in case
      {dir / "folder", dir / "target"},                     // a folder onto a folder
  };
  for (const Case& c : taken) {
    auto moved = os.rename_no_replace(c.from, c.to);
    ASSERT_FALSE(moved) << c.to.string();
    EXPECT_EQ(moved.error().code, kAlreadyExists) << c.to.string();
  }
  // Nothing was replaced or lost.
  EXPECT_EQ(read_file(dir / "target" / "a.txt"), "A");
  EXPECT_EQ(read_file(dir / "taken.txt"), "TAKEN");
  EXPECT_EQ(read_file(dir / "report.txt"), "lower");
  EXPECT_EQ(read_file(dir / "target" / "REPORT.TXT"), "UPPER");
  EXPECT_TRUE(os.entry_exists(dir / "folder"));

  auto missing = os.rename_no_replace(dir / "missing.txt", dir / "new.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNotFound);
}

TEST_F(WindowsFiles, RenamesFoldersAndNamesTheWin32RulesWouldAlter) {
  ASSERT_TRUE(os.create_folder(dir / "project"));
  write_file(dir / "project" / "index.html", "<p>");
  const fs::path web = dir / utf8_path("◇Web");
  ASSERT_TRUE(os.create_folder(web));
  ASSERT_TRUE(os.rename_no_replace(dir / "project", web / "project"));
  EXPECT_EQ(read_file(web / "project" / "index.html"), "<p>");

  write_file(dir / utf8_path("memo."), "dot");
  write_file(dir / utf8_path("memo"), "plain");
  ASSERT_TRUE(os.rename_no_replace(dir / utf8_path("memo."), web / utf8_path("memo.")));
  EXPECT_EQ(read_file(web / utf8_path("memo.")), "dot");
  EXPECT_EQ(read_file(dir / "memo"), "plain") << "the name without its dot is another file";
}

TEST_F(WindowsFiles, CreatesFolders) {
  ASSERT_TRUE(os.create_folder(dir / "one"));
  auto again = os.create_folder(dir / "one");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, kAlreadyExists);
  auto orphan = os.create_folder(dir / "missing" / "child");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().code, kPathNotFound);

  const fs::path deep = dir / "a" / "b." / "c " / "d";
  ASSERT_TRUE(os.create_folders(deep));
  EXPECT_EQ(os.attributes(deep)->kind, EntryKind::kFolder);
  EXPECT_TRUE(os.create_folders(deep)) << "an existing chain is fine";

  write_file(dir / "blocker", "keep");
  EXPECT_FALSE(os.create_folders(dir / "blocker"));
  EXPECT_FALSE(os.create_folders(dir / "blocker" / "child"));
  EXPECT_EQ(read_file(dir / "blocker"), "keep");
}

TEST_F(WindowsFiles, WorksOnPathsLongerThanMaxPath) {
  fs::path deep = dir;
  for (int i = 0; i < 12; ++i) {
    deep /= std::string(30, static_cast<char>('a' + i));
  }
  ASSERT_GT(deep.native().size(), 400u);
  ASSERT_TRUE(os.create_folders(deep));
  write_file(deep / "file.txt", "deep");
  EXPECT_EQ(listed(os, deep), (std::vector<Listed>{{"file.txt", EntryKind::kFile}}));
  ASSERT_TRUE(os.rename_no_replace(deep / "file.txt", deep / "moved.txt"));
  EXPECT_EQ(os.attributes(deep / "moved.txt")->kind, EntryKind::kFile);
  ASSERT_TRUE(os.remove_file(deep / "moved.txt"));
  ASSERT_TRUE(os.remove_folder(deep));
  EXPECT_FALSE(os.entry_exists(deep));
}

TEST_F(WindowsFiles, RemovesFilesEvenReadOnlyOnes) {
  write_file(dir / "plain.txt", "x");
  write_file(dir / "locked.txt", "x");
  set_read_only(dir / "locked.txt", true);
  ASSERT_TRUE(os.create_folder(dir / "folder"));

  EXPECT_TRUE(os.remove_file(dir / "plain.txt"));
  EXPECT_TRUE(os.remove_file(dir / "locked.txt"));
  EXPECT_FALSE(os.entry_exists(dir / "plain.txt"));
  EXPECT_FALSE(os.entry_exists(dir / "locked.txt"));

  auto missing = os.remove_file(dir / "plain.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNotFound);
  EXPECT_FALSE(os.remove_file(dir / "folder")) << "a folder is not a file";
  EXPECT_TRUE(os.entry_exists(dir / "folder"));
}

TEST_F(WindowsFiles, RemovesOnlyEmptyFolders) {
  ASSERT_TRUE(os.create_folder(dir / "empty"));
  ASSERT_TRUE(os.create_folder(dir / "full"));
  write_file(dir / "full" / "keep.txt", "keep");

  EXPECT_TRUE(os.remove_folder(dir / "empty"));
  EXPECT_FALSE(os.entry_exists(dir / "empty"));
  auto full = os.remove_folder(dir / "full");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code, kDirNotEmpty);
  EXPECT_EQ(read_file(dir / "full" / "keep.txt"), "keep");
  auto missing = os.remove_folder(dir / "empty");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNotFound);
}

TEST_F(WindowsFiles, EntryExists) {
  write_file(dir / "file", "x");
  ASSERT_TRUE(os.create_folder(dir / "folder"));
  EXPECT_TRUE(os.entry_exists(dir / "file"));
  EXPECT_TRUE(os.entry_exists(dir / "FILE")) << "names compare without case";
  EXPECT_TRUE(os.entry_exists(dir / "folder"));
  EXPECT_FALSE(os.entry_exists(dir / "missing"));
  EXPECT_FALSE(os.entry_exists(dir / "missing" / "child"));
}

TEST_F(WindowsFiles, SameFileByVolumeAndIndex) {
  write_file(dir / "a.txt", "same");
  write_file(dir / "b.txt", "same");
  ASSERT_TRUE(CreateHardLinkW(system_path(dir / "hard.txt").c_str(),
                              system_path(dir / "a.txt").c_str(), nullptr));
  EXPECT_EQ(os.same_file(dir / "a.txt", dir / "hard.txt"), true);
  EXPECT_EQ(os.same_file(dir / "a.txt", dir / "A.TXT"), true);
  EXPECT_EQ(os.same_file(dir / "a.txt", dir / "b.txt"), false) << "equal contents, two files";
  auto missing = os.same_file(dir / "a.txt", dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNotFound);
}

TEST_F(WindowsFiles, EntryNamesThatWouldNameSomethingElseAreRefused) {
  const std::vector<std::string_view> refused = {
      "", ".", "..", "a\\b", "a/b", "stream:name", "C:", std::string_view("nul\0byte", 8)};
  for (const std::string_view name : refused) {
    auto checked = os.check_entry_name(wide_from_wtf8(name));
    ASSERT_FALSE(checked) << name;
    EXPECT_EQ(checked.error().code, kInvalidName) << name;
  }
  for (const std::string_view name : {"◇PDF", "...", "a.", " a ", "名前"}) {
    EXPECT_TRUE(os.check_entry_name(wide_from_wtf8(name))) << name;
  }
}

TEST_F(WindowsFiles, NameLimitIsTheVolumes) {
  EXPECT_EQ(os.name_limit(dir), 255u);
  EXPECT_EQ(os.name_limit(dir / "missing"), 255u) << "the volume's, whether or not it exists";
}

}  // namespace
}  // namespace tidex_lib::platform
