// Deleting copy-named duplicates and empty new folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "core/commands/duplicates.hpp"
#include "core/commands/new_folders.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::FaultPlatform;
using tidex_test::names_in;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using Call = FaultPlatform::Call;

TEST(CopyNamePattern, FindsTheBaseName) {
  struct Case {
    std::string name;
    std::optional<std::string> base;
  };
  const std::vector<Case> cases = {
      {"報告書 - コピー.docx", "報告書.docx"},
      {"報告書 - コピー (2).docx", "報告書 - コピー.docx"},
      {"photo (1).jpg", "photo.jpg"},
      {"memo のコピー.txt", "memo.txt"},
      {"a (1) (1).txt", "a (1).txt"},
      {"archive.tar (2).gz", "archive.tar.gz"},
      {"file　(1).txt", "file.txt"},  // ideographic space
      {"file (１).txt", "file.txt"},  // full-width digit
      {"file\u3000-\u3000コピー.txt", "file.txt"},
      {" (1).txt", ".txt"},
      {"file (2).tar.gz", std::nullopt},
      {"file (abc).txt", std::nullopt},
      {"file (2)", std::nullopt},
      {"file(1).txt", std::nullopt},
      {"file (1).", std::nullopt},
      {"File - コピー.TXT", "File.TXT"},
      {"file - こぴー.txt", std::nullopt},
  };
  CopyNamePattern pattern;
  for (const Case& c : cases) {
    EXPECT_EQ(pattern.base_name(c.name), c.base) << c.name;
  }
}

class Cleanup : public ::testing::Test {
 protected:
  // Two empty default-named folders among names that only look alike, a
  // non-empty one and one with a subfolder; returns the path of another
  // empty one, which the tests exclude.
  fs::path plant_new_folders() {
    home.folder("新しいフォルダー");
    home.folder("新しいフォルダー (2)");
    home.folder("旧新しいフォルダー資料");
    home.file("新しいフォルダー (3)/file.txt");
    home.folder("新しいフォルダー (4)/sub");
    home.folder("新しいフォルダ");
    home.folder("New folder");
    home.file("新しいフォルダー.txt");
    return home.folder("新しいフォルダー (5)");
  }

  // What the removal leaves of plant_new_folders() and a folder holding only a
  // hidden entry.
  static std::vector<std::string> kept_by_new_folder_removal() {
    return {"New folder",           "新しいフォルダ",       "新しいフォルダー (3)",
            "新しいフォルダー (4)", "新しいフォルダー (5)", "新しいフォルダー (hidden)",
            "新しいフォルダー.txt"};
  }

  TempHome home;
  TestSystemPlatform os;
};

TEST_F(Cleanup, DeletesCopiesWhoseBaseFileExists) {
  home.file("photo.jpg", "original");
  home.file("photo (1).jpg", "different contents");
  home.file("報告書.docx");
  home.file("報告書 - コピー.docx");
  home.file("orphan (1).jpg");
  home.folder("dir.txt");
  home.file("dir (1).txt");
  home.folder("folder (1).txt");
  home.file("Mail.url");
  home.file("Mail (1).url");

  auto deleted = delete_duplicate_files(os, {});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 3u);
  EXPECT_EQ(names_in(home.desktop()),
            (std::vector<std::string>{"Mail.url", "dir (1).txt", "dir.txt", "folder (1).txt",
                                      "orphan (1).jpg", "photo.jpg", "報告書.docx"}));
}

// Where names ignore case, a copy's base is found under any case, and a
// read-only copy goes as well.
TEST_F(Cleanup, BaseNamesFollowTheFileSystemsCase) {
  home.file("photo.jpg", "original");
  home.file("Photo (1).JPG", "copy");
  home.file("notes.txt", "notes");
  const fs::path locked = home.file("notes (1).txt", "copy");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto deleted = delete_duplicate_files(os, {});
  ASSERT_TRUE(deleted) << deleted.error();
  const bool ignore_case = tidex_test::names_ignore_case();
  EXPECT_EQ(*deleted, ignore_case ? 2u : 1u);
  EXPECT_EQ(names_in(home.desktop()),
            ignore_case ? (std::vector<std::string>{"notes.txt", "photo.jpg"})
                        : (std::vector<std::string>{"Photo (1).JPG", "notes.txt", "photo.jpg"}));
  EXPECT_EQ(tidex_test::read_file(home.desktop() / "photo.jpg"), "original");
}

TEST_F(Cleanup, DeletesCopiesWhoseBaseIsALinkToAFile) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  home.file("photo.jpg", "original");
  home.file("photo (1).jpg", "different contents");
  home.file("orphan (1).jpg");
  home.folder("dir.txt");
  home.file("dir (1).txt");
  home.file("link target.txt");
  fs::create_symlink(home.desktop() / "link target.txt", home.desktop() / "linked.txt");
  home.file("linked (3).txt");
  home.folder("folder (1).txt");
  home.file("Mail.url");
  home.file("Mail (1).url");

  auto deleted = delete_duplicate_files(os, {});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 3u);
  EXPECT_EQ(
      names_in(home.desktop()),
      (std::vector<std::string>{"Mail.url", "dir (1).txt", "dir.txt", "folder (1).txt",
                                "link target.txt", "linked.txt", "orphan (1).jpg", "photo.jpg"}));
}

// A copy goes only when its base is another file: never when the two names
// reach one file through a link or a hard link, and never when the base
// cannot be read. Each case has its own Desktop.
TEST(Duplicates, ACopyThatIsItsBaseStays) {
  struct Case {
    std::string what;
    bool needs_links;
    std::function<void(const TempHome&)> build;
    std::uint64_t deleted;
    std::map<std::string, std::string> after;  // the Desktop, links not followed
  };
  const std::vector<Case> cases = {
      {"the base is a link to the copy",
       true,
       [](const TempHome& h) {
         h.file("photo (1).jpg", "the only data");
         fs::create_symlink("photo (1).jpg", h.desktop() / "photo.jpg");
       },
       0,
       {{"photo (1).jpg", "file:the only data"}, {"photo.jpg", "link:photo (1).jpg"}}},
      {"the copy is a link to the base",
       true,
       [](const TempHome& h) {
         h.file("b.txt", "B");
         fs::create_symlink("b.txt", h.desktop() / "b (1).txt");
       },
       0,
       {{"b (1).txt", "link:b.txt"}, {"b.txt", "file:B"}}},
      {"the copy is a hard link of the base",
       false,
       [](const TempHome& h) {
         h.file("a.txt", "A");
         fs::create_hard_link(h.desktop() / "a.txt", h.desktop() / "a (1).txt");
       },
       0,
       {{"a (1).txt", "file:A"}, {"a.txt", "file:A"}}},
      {"both are links to one file outside",
       true,
       [](const TempHome& h) {
         std::ofstream(h.home() / "data.txt") << "D";
         fs::create_symlink("../data.txt", h.desktop() / "d.txt");
         fs::create_symlink("../data.txt", h.desktop() / "d (1).txt");
       },
       0,
       {{"d (1).txt", "link:../data.txt"}, {"d.txt", "link:../data.txt"}}},
      {"a copy linking elsewhere goes as a link",
       true,
       [](const TempHome& h) {
         h.file("c.txt", "C");
         h.file("other.txt", "O");
         fs::create_symlink("other.txt", h.desktop() / "c (1).txt");
       },
       1,
       {{"c.txt", "file:C"}, {"other.txt", "file:O"}}},
      {"the base is a link loop",
       true,
       [](const TempHome& h) {
         h.file("e (1).txt", "E");
         fs::create_symlink("e.txt", h.desktop() / "e.txt");
       },
       0,
       {{"e (1).txt", "file:E"}, {"e.txt", "link:e.txt"}}},
  };
  const std::optional<std::string> no_links = tidex_test::links_unavailable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_links && no_links) {
      std::printf("[ NOT RUN  ] case \"%s\": %s\n", c.what.c_str(), no_links->c_str());
      continue;
    }
    TempHome home;
    TestSystemPlatform os;
    c.build(home);
    auto deleted = delete_duplicate_files(os, {});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, c.deleted);
    const auto after = tidex_test::snapshot(home.desktop());
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(Cleanup, ExclusionsAndFailedDeletions) {
  home.file("a.txt");
  const fs::path excluded_copy = home.file("a (1).txt");
  const fs::path stuck = home.file("a (2).txt");
  home.file("a (3).txt");
  const fs::path excluded_base = home.file("b.txt");
  home.file("b (1).txt");
  FaultPlatform faulty(os);
  faulty.fail({Call::kRemoveFile, 0, stuck}, platform::OsError(tidex_test::kBusy.code));

  EXPECT_EQ(*delete_duplicate_files(
                faulty, {tidex_test::text_of(excluded_copy), tidex_test::text_of(excluded_base)}),
            2u);
  EXPECT_TRUE(tidex_test::entry_exists(excluded_copy));
  EXPECT_TRUE(tidex_test::entry_exists(stuck));
  EXPECT_FALSE(
      tidex_test::entry_exists(home.desktop() / "b (1).txt"));  // an excluded base still counts
}

TEST_F(Cleanup, AChainDependsOnTheListingOrder) {
  home.file("a.txt");
  home.file("a (1).txt");
  home.file("a (1) (1).txt");
  const auto deleted = *delete_duplicate_files(os, {});
  EXPECT_TRUE(deleted == 1u || deleted == 2u);
  EXPECT_FALSE(tidex_test::entry_exists(home.desktop() / "a (1).txt"));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "a.txt"));
}

TEST_F(Cleanup, DuplicateFailures) {
  home.file("a.txt");
  home.file("a (1).txt");
  FaultPlatform failing(os);
  failing.fail({Call::kNext, 1, home.desktop()}, platform::OsError(tidex_test::kIoError.code));
  EXPECT_EQ(delete_duplicate_files(failing, {}).error(),
            tidex_test::failed(CommandError::Kind::kSystem, tidex_test::kIoError, home.desktop()));
  TestSystemPlatform nowhere;
  nowhere.hide_desktop();
  EXPECT_EQ(delete_duplicate_files(nowhere, {}).error(),
            tidex_test::Failure{CommandError::Kind::kNoDesktop});
}

TEST_F(Cleanup, RemovesEmptyNewFolders) {
  const fs::path excluded = plant_new_folders();
  home.folder("新しいフォルダー (hidden)/.hidden");

  auto removed = delete_new_folders(os, {tidex_test::text_of(excluded)});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 3u);
  EXPECT_EQ(names_in(home.desktop()), kept_by_new_folder_removal());
}

TEST_F(Cleanup, RemovesEmptyNewFoldersAndLinks) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  const fs::path excluded = plant_new_folders();
  const fs::path target = home.home() / "target";
  fs::create_directories(target);
  fs::create_directory_symlink(target, home.at("新しいフォルダー (link)"));
  home.folder("新しいフォルダー (hidden)/.hidden");

  auto removed = delete_new_folders(os, {excluded.string()});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 4u);
  EXPECT_EQ(names_in(home.desktop()), kept_by_new_folder_removal());
  EXPECT_TRUE(fs::is_directory(target));  // the link went, its target stayed
}

TEST_F(Cleanup, AFailedRemovalEndsTheRun) {
  const fs::path stuck = home.folder("新しいフォルダー");
  FaultPlatform faulty(os);
  faulty.fail({Call::kRemoveFolder, 0, stuck}, platform::OsError(tidex_test::kBusy.code));
  EXPECT_EQ(delete_new_folders(faulty, {}).error(),
            tidex_test::failed(CommandError::Kind::kSystem, tidex_test::kBusy, stuck));
  TestSystemPlatform working;
  EXPECT_EQ(*delete_new_folders(working, {}), 1u);
  EXPECT_EQ(*delete_new_folders(working, {}), 0u);
}

}  // namespace
}  // namespace tidex_lib::commands
