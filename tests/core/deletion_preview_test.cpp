// What the deleting commands show before they delete, and deleting only what
// was shown: duplicate copies with their contents compared, empty new
// folders, and what the trash holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/commands/duplicates.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/recycle_bin.hpp"
#include "core/commands/same_content.hpp"
#include "support/memory_platform.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::FaultPlatform;
using tidex_test::names_in;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using Call = FaultPlatform::Call;
const fs::path kDesktop = "/home/user/Desktop";

// Answers "stop" from its `stop_at`-th question on (never without one) and
// keeps every progress report.
class Watch : public RunContext {
 public:
  explicit Watch(std::optional<int> stop_at = std::nullopt) : stop_at_(stop_at) {}
  bool stop_requested() override { return stop_at_ && asked_++ >= *stop_at_; }
  void progress(std::uint64_t done, std::uint64_t total) override {
    reports.emplace_back(done, total);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

 private:
  std::optional<int> stop_at_;
  int asked_ = 0;
};

// A preview item as the tests compare it.
struct Shown {
  std::string filename;
  std::string base;
  std::uint64_t size;
  bool same_content;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.filename << " <- " << s.base << " " << s.size
             << (s.same_content ? " same" : " differs");
}

std::vector<Shown> shown(const std::vector<DuplicatePreviewItem>& items) {
  std::vector<Shown> out;
  for (const DuplicatePreviewItem& item : items) {
    out.push_back({name_text(item.name), item.base, item.size, item.same_content});
  }
  return out;
}

std::vector<Shown> sorted(std::vector<Shown> items) {
  std::sort(items.begin(), items.end(),
            [](const Shown& a, const Shown& b) { return a.filename < b.filename; });
  return items;
}

std::string big(std::size_t bytes, char last) {
  std::string data(bytes, 'z');
  for (std::size_t i = 0; i < bytes; i += 4093) {
    data[i] = static_cast<char>('a' + i % 26);
  }
  if (bytes > 0) {
    data[bytes - 1] = last;
  }
  return data;
}

// Contents are compared byte for byte, across the reads' boundaries; sizes
// alone never decide that two files are the same.
TEST(DuplicatePreview, ComparesContentsByteForByte) {
  const std::size_t chunk = ContentComparer::kReadSize;
  struct Case {
    std::string what;
    std::string base;
    std::string copy;
    bool same;
  };
  const std::vector<Case> cases = {
      {"equal", "hello", "hello", true},
      {"both empty", "", "", true},
      {"same size, one byte differs", "hello", "hellO", false},
      {"copy longer", "hello", "hello!", false},
      {"copy shorter", "hello", "hell", false},
      {"copy empty", "hello", "", false},
      {"equal over several reads", big(2 * chunk + 17, 'q'), big(2 * chunk + 17, 'q'), true},
      {"last byte of a read differs", big(chunk, 'q'), big(chunk, 'r'), false},
      {"last byte of several reads differs", big(2 * chunk + 17, 'q'), big(2 * chunk + 17, 'r'),
       false},
      {"first byte after a read differs", big(chunk, 'q') + "a", big(chunk, 'q') + "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    TestSystemPlatform os;
    home.file("photo.jpg", c.base);
    home.file("photo (1).jpg", c.copy);
    auto preview = preview_duplicate_files(os, {});
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(shown(*preview),
              (std::vector<Shown>{{"photo (1).jpg", "photo.jpg", c.copy.size(), c.same}}));
  }
}

// The preview lists exactly what the deletion without a list would delete,
// whatever the entry; a copy that differs from its base is shown and marked.
TEST(DuplicatePreview, ListsWhatTheDeletionWouldDelete) {
  TempHome home;
  TestSystemPlatform os;
  home.file("photo.jpg", "original");
  home.file("photo (1).jpg", "different contents");
  home.file("報告書.docx", "same");
  home.file("報告書 - コピー.docx", "same");
  home.file("memo.txt", "m");
  home.file("memo のコピー.txt", "m");
  home.file("orphan (1).jpg");
  home.folder("dir.txt");
  home.file("dir (1).txt");
  home.folder("folder (1).txt");
  home.file("excluded.txt", "e");
  const fs::path excluded = home.file("excluded (1).txt", "e");
  ::mkfifo((home.desktop() / "pipe (1).txt").c_str(), 0600);
  home.file("pipe.txt");
  fs::create_symlink(home.desktop() / "memo.txt", home.desktop() / "memo (2).txt");

  const std::vector<std::string> exclusions = {excluded.string()};
  auto preview = preview_duplicate_files(os, exclusions);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(sorted(shown(*preview)),
            (std::vector<Shown>{{"memo のコピー.txt", "memo.txt", 1, true},
                                {"photo (1).jpg", "photo.jpg", 18, false},
                                {"報告書 - コピー.docx", "報告書.docx", 4, true}}));
  const auto before = names_in(home.desktop());
  auto deleted = delete_duplicate_files(os, exclusions);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, preview->size());
  for (const Shown& item : shown(*preview)) {
    EXPECT_FALSE(tidex_test::entry_exists(home.at(item.filename))) << item.filename;
  }
  EXPECT_EQ(names_in(home.desktop()).size(), before.size() - preview->size());
}

// With a list, only the listed copies go, and each only when it is still a
// copy of a base that is there: what appeared, changed kind or lost its base
// after the preview stays.
TEST(DuplicateDeletion, OnlyTheListedCopiesThatAreStillCopies) {
  TempHome home;
  TestSystemPlatform os;
  home.file("a.txt", "a");
  home.file("a (1).txt", "a");        // listed and still a copy: goes
  home.file("a (2).txt", "differs");  // not listed (left unchecked): stays
  home.file("b.txt", "b");
  home.file("b (1).txt", "b");  // listed, but its base goes after the preview
  home.file("c (1).txt", "c");  // listed, never had a base
  home.file("d.txt", "d");      // a base listed by name: no copy name
  home.file("e.txt", "e");
  const std::vector<std::string> only = {"a (1).txt", "b (1).txt", "c (1).txt",
                                         "d.txt",     "e (1).txt", "gone (1).txt"};
  fs::remove(home.at("b.txt"));
  // Appeared after the preview, under a listed name that was not there.
  home.file("e (1).txt", "e");
  FaultPlatform faulty(os);
  // And one that appears while the run goes, under a name of the list.
  faulty.before({Call::kList, 1}, [&](const auto&) { home.file("gone.txt", "g"); });
  auto deleted = delete_duplicate_files(faulty, {}, unwatched_run(), &only);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 2u);  // a (1).txt, and e (1).txt, which is a copy of e.txt
  EXPECT_EQ(names_in(home.desktop()),
            (std::vector<std::string>{"a (2).txt", "a.txt", "b (1).txt", "c (1).txt", "d.txt",
                                      "e.txt", "gone.txt"}));
  EXPECT_EQ(tidex_test::read_file(home.at("a (2).txt")), "differs");

  // A file created after the preview, not on the list, is never deleted.
  home.file("a (3).txt", "a");
  const std::vector<std::string> shown_before = {"a (1).txt"};
  deleted = delete_duplicate_files(os, {}, unwatched_run(), &shown_before);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 0u);
  EXPECT_TRUE(fs::exists(home.at("a (3).txt")));
  // An empty list deletes nothing; no list is the whole rule.
  const std::vector<std::string> none;
  EXPECT_EQ(*delete_duplicate_files(os, {}, unwatched_run(), &none), 0u);
  EXPECT_EQ(*delete_duplicate_files(os, {}), 2u);
}

// Hostile moments between listing and reading: a copy rewritten, swapped for
// a pipe (which must not block the run) or unreadable counts as different.
TEST(DuplicatePreview, WhatCannotBeComparedCountsAsDifferent) {
  struct Case {
    std::string what;
    std::function<void(FaultPlatform&, const TempHome&)> arrange;
  };
  const std::vector<Case> cases = {
      {"rewritten before it is read",
       [](FaultPlatform& os, const TempHome& home) {
         os.before({Call::kOpenForReading, 1},
                   [&home](const auto&) { home.file("photo (1).jpg", "other!"); });
       }},
      {"swapped for a pipe",
       [](FaultPlatform& os, const TempHome& home) {
         os.before({Call::kOpenForReading, 1}, [&home](const auto&) {
           fs::remove(home.at("photo (1).jpg"));
           ::mkfifo(home.at("photo (1).jpg").c_str(), 0600);
         });
       }},
      {"the copy cannot be opened",
       [](FaultPlatform& os, const TempHome&) {
         os.fail({Call::kOpenForReading, 1}, tidex_lib::platform::OsError(EACCES));
       }},
      {"the base cannot be opened",
       [](FaultPlatform& os, const TempHome&) {
         os.fail({Call::kOpenForReading, 2}, tidex_lib::platform::OsError(EACCES));
       }},
      {"a read fails",
       [](FaultPlatform& os, const TempHome&) {
         os.fail({Call::kRead, 2}, tidex_lib::platform::OsError(EIO));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    TestSystemPlatform system;
    FaultPlatform os(system);
    home.file("photo.jpg", "same");
    home.file("photo (1).jpg", "same");
    c.arrange(os, home);
    auto preview = preview_duplicate_files(os, {});
    ASSERT_TRUE(preview) << preview.error();
    ASSERT_EQ(preview->size(), 1u);
    EXPECT_FALSE((*preview)[0].same_content);
  }
}

// Comparing reports its progress over the copies and stops between two
// reads: the copies compared so far are the answer.
TEST(DuplicatePreview, ComparingReportsProgressAndStops) {
  tidex_test::MemoryPlatform os(kDesktop);
  const std::string data = big(3 * ContentComparer::kReadSize, 'x');
  os.add_file(kDesktop / "base.bin", data);
  for (int i = 1; i <= 4; ++i) {
    os.add_file(kDesktop / ("base (" + std::to_string(i) + ").bin"), data);
  }
  Watch all;
  auto preview = preview_duplicate_files(os, {}, all);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->size(), 4u);
  ASSERT_FALSE(all.reports.empty());
  EXPECT_EQ(all.reports.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{4}));
  EXPECT_EQ(all.reports.back(), std::make_pair(std::uint64_t{4}, std::uint64_t{4}));

  // Asked before each copy and before each read of the 4 reads a copy
  // takes (3 full, 1 at the end): stopped within the second copy.
  Watch stopping(1 + 5 + 2);
  FaultPlatform counted(os);
  preview = preview_duplicate_files(counted, {}, stopping);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->size(), 1u);
  EXPECT_TRUE((*preview)[0].same_content);
  EXPECT_LE(counted.calls(Call::kRead), 4 * 2 + 2 * 2);
  EXPECT_EQ(stopping.reports.back().second, 4u);
}

TEST(NewFolderPreview, ListsTheEmptyNewFoldersAndOnlyThoseGo) {
  TempHome home;
  TestSystemPlatform os;
  home.folder("新しいフォルダー");
  home.folder("新しいフォルダー (2)");
  home.folder("旧新しいフォルダー資料");
  home.file("新しいフォルダー (3)/file.txt");
  home.folder("新しいフォルダー (4)/sub");
  home.folder("新しいフォルダ");
  home.file("新しいフォルダー.txt");
  const fs::path excluded = home.folder("新しいフォルダー (5)");
  const std::vector<std::string> exclusions = {excluded.string()};

  auto preview = preview_new_folders(os, exclusions);
  ASSERT_TRUE(preview) << preview.error();
  std::vector<std::string> names;
  for (const auto& name : *preview) {
    names.push_back(name_text(name));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"新しいフォルダー", "新しいフォルダー (2)",
                                             "旧新しいフォルダー資料"}));

  // After the preview: one shown folder gets a file, a new empty one
  // appears; one shown folder is left unchecked.
  home.file("新しいフォルダー (2)/arrived.txt");
  home.folder("新しいフォルダー (6)");
  const std::vector<std::string> only = {"新しいフォルダー", "新しいフォルダー (2)"};
  auto removed = delete_new_folders(os, exclusions, unwatched_run(), &only);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 1u);
  EXPECT_FALSE(fs::exists(home.at("新しいフォルダー")));
  EXPECT_TRUE(fs::exists(home.at("新しいフォルダー (2)/arrived.txt")));
  EXPECT_TRUE(fs::exists(home.at("新しいフォルダー (6)")));
  EXPECT_TRUE(fs::exists(home.at("旧新しいフォルダー資料")));
}

TEST(NewFolderPreview, AFolderThatCannotBeReadFailsThePreview) {
  TempHome home;
  TestSystemPlatform system;
  FaultPlatform os(system);
  home.folder("新しいフォルダー");
  os.fail({Call::kList, 2}, tidex_lib::platform::OsError(EACCES));
  auto preview = preview_new_folders(os, {});
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().kind, CommandError::Kind::kPermissionDenied);
}

void write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The trash is measured as emptying it reports, without following links out
// of it, and measuring changes nothing.
TEST(TrashSize, MeasuresWhatEmptyingWouldReport) {
  TempHome home;
  const fs::path trash = home.home() / ".local/share/Trash";
  write(trash / "files/a.txt", 100);
  write(trash / "files/dir/b.bin", 23);
  write(trash / "files/dir/deeper/c.bin", 4);
  write(trash / "info/a.txt.trashinfo", 5);
  const fs::path precious = home.home() / "precious";
  write(precious / "data.bin", 1000);
  fs::create_directory_symlink(precious, trash / "files/linked-dir");
  const auto link_size = fs::read_symlink(trash / "files/linked-dir").string().size();
  const std::string uid = std::to_string(::getuid());
  const fs::path volume = home.home() / "volume";
  write(volume / (".Trash-" + uid) / "files/c.txt", 7);

  TestSystemPlatform os({volume});
  auto size = measure_recycle_bin(os);
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->items, 4u);  // a.txt, dir, linked-dir and c.txt
  EXPECT_EQ(size->bytes, 100 + 23 + 4 + link_size + 7);
  EXPECT_TRUE(fs::exists(trash / "files/dir/deeper/c.bin"));
  auto freed = empty_recycle_bin(os);
  ASSERT_TRUE(freed) << freed.error();
  EXPECT_EQ(*freed, size->bytes);
  EXPECT_EQ(fs::file_size(precious / "data.bin"), 1000u);

  size = measure_recycle_bin(os);
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->items, 0u);
  EXPECT_EQ(size->bytes, 0u);
}

TEST(TrashSize, AFailedMeasureIsTheSystemsError) {
  tidex_test::MemoryPlatform memory(kDesktop);
  memory.add_file("/home/user/.local/share/Trash/files/x", "12345");
  EXPECT_EQ(measure_recycle_bin(memory)->items, 1u);
  EXPECT_EQ(measure_recycle_bin(memory)->bytes, 5u);
  FaultPlatform os(memory);
  os.fail({Call::kMeasureTrash, 1}, tidex_lib::platform::OsError(EIO));
  auto size = measure_recycle_bin(os);
  ASSERT_FALSE(size);
  ASSERT_TRUE(size.error().os);
  EXPECT_EQ(size.error().os->code, EIO);
}

}  // namespace
}  // namespace tidex_lib::commands
