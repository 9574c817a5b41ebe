// Emptying the freedesktop.org trashes of the Linux layer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/run_context.hpp"
#include "core/commands/recycle_bin.hpp"
#include "platform/linux/linux_trash.hpp"
#include "support/test_support.hpp"
#include "unprivileged.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

void write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(Trash, EmptiesHomeAndVolumeTrashesWithoutFollowingLinks) {
  TempHome home;
  const fs::path trash = home.home() / ".local/share/Trash";
  write(trash / "files/a.txt", 100);
  write(trash / "files/dir/b.bin", 23);
  write(trash / "info/a.txt.trashinfo", 5);
  write(trash / "info/keep.other", 5);
  write(trash / "directorysizes", 5);
  // Links in the trash point at precious data; they go, the data stays.
  const fs::path precious = home.home() / "precious";
  write(precious / "data.bin", 1000);
  fs::create_directory_symlink(precious, trash / "files/linked-dir");
  fs::create_symlink(precious / "data.bin", trash / "files/linked-file");
  const auto link_sizes = fs::read_symlink(trash / "files/linked-dir").string().size() +
                          fs::read_symlink(trash / "files/linked-file").string().size();

  // A volume with both kinds of trash, and one whose .Trash lacks the
  // sticky bit (not trusted, left alone).
  const std::string uid = std::to_string(::getuid());
  const fs::path volume = home.home() / "volume";
  write(volume / (".Trash-" + uid) / "files/c.txt", 7);
  write(volume / ".Trash" / uid / "files/d.txt", 11);
  ::chmod((volume / ".Trash").c_str(), 01777);
  const fs::path loose = home.home() / "loose";
  write(loose / ".Trash" / uid / "files/e.txt", 13);
  // A volume trash that is a link is never used.
  const fs::path linked = home.home() / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(precious, linked / (".Trash-" + uid));

  TestSystemPlatform os({volume, loose, linked, volume});
  auto freed = empty_recycle_bin(os);
  ASSERT_TRUE(freed) << freed.error();
  EXPECT_EQ(*freed, 100 + 23 + link_sizes + 7 + 11);

  EXPECT_TRUE(fs::is_empty(trash / "files"));
  EXPECT_EQ(tidex_test::names_in(trash / "info"), (std::vector<std::string>{"keep.other"}));
  EXPECT_FALSE(fs::exists(trash / "directorysizes"));
  EXPECT_TRUE(fs::is_empty(volume / (".Trash-" + uid) / "files"));
  EXPECT_TRUE(fs::is_empty(volume / ".Trash" / uid / "files"));
  EXPECT_TRUE(fs::exists(loose / ".Trash" / uid / "files/e.txt"));
  EXPECT_EQ(fs::file_size(precious / "data.bin"), 1000u);

  // Empty now: nothing held.
  EXPECT_EQ(*empty_recycle_bin(os), 0u);
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Where each removed entry stood, as the trash's descriptions say it: a
// percent-encoded absolute path, a volume trash's relative one, and
// descriptions that say nothing usable (none, no [Trash Info] group, a
// fifo, a link to a description elsewhere, an oversized one), whose entries
// are told by their place in the trash. An entry that stays is not told.
TEST(Trash, TellsWhereEachRemovedEntryStoodFromItsDescription) {
  TempHome home;
  const fs::path trash = home.home() / ".local/share/Trash";
  const auto info = [&](const std::string& name, const std::string& path) {
    write_text(trash / "info" / (name + ".trashinfo"),
               "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-12-30T10:00:00\n");
  };
  write(trash / "files/report.pdf", 1);
  info("report.pdf", "/home/u/%E6%9B%B8%E9%A1%9E/report%20final.pdf");
  write(trash / "files/odd", 1);
  info("odd", "/home/u/bad%FFname%zz");
  write(trash / "files/bare", 1);  // no description
  write(trash / "files/other-group", 1);
  write_text(trash / "info/other-group.trashinfo", "[Other]\nPath=/etc/passwd\n");
  write(trash / "files/piped", 1);
  ASSERT_EQ(::mkfifo((trash / "info/piped.trashinfo").c_str(), 0600), 0);
  write(trash / "files/linked", 1);
  write_text(home.home() / "elsewhere.trashinfo", "[Trash Info]\nPath=/secret/place\n");
  fs::create_symlink(home.home() / "elsewhere.trashinfo", trash / "info/linked.trashinfo");
  write(trash / "files/huge", 1);
  write_text(trash / "info/huge.trashinfo",
             "[Trash Info]\nPath=/home/u/huge\n" + std::string(70 * 1024, '#'));
  write(trash / "files/relative", 1);
  info("relative", "home-relative/x");  // relative in the home trash: unusable
  const std::string uid = std::to_string(::getuid());
  const fs::path volume = home.home() / "volume";
  const fs::path volume_trash = volume / (".Trash-" + uid);
  write(volume_trash / "files/photo.jpg", 1);
  write_text(volume_trash / "info/photo.jpg.trashinfo",
             "[Trash Info]\r\nPath=pictures/photo.jpg\r\n");

  TestSystemPlatform os({volume});
  state::DeletionBatch deleted;
  ASSERT_TRUE(empty_recycle_bin(os, unwatched_run(), &deleted));
  std::vector<std::string> told;
  for (std::size_t i = 0; i < deleted.size(); ++i) {
    told.push_back((deleted.folder(i) / fs::path(deleted.name(i))).string());
  }
  std::sort(told.begin(), told.end());
  std::vector<std::string> expected = {
      "/home/u/書類/report final.pdf",          "/home/u/bad\xffname%zz",
      (trash / "files/bare").string(),          (trash / "files/other-group").string(),
      (trash / "files/piped").string(),         (trash / "files/linked").string(),
      (trash / "files/huge").string(),          (trash / "files/relative").string(),
      (volume / "pictures/photo.jpg").string(),
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(told, expected);
  // The descriptions went with their entries; what they named was only read.
  EXPECT_TRUE(fs::is_empty(trash / "info"));
  EXPECT_TRUE(fs::exists(home.home() / "elsewhere.trashinfo"));
}

// Answers "stop" from its `stop_at`-th question on and keeps the progress.
class StopAt : public RunContext {
 public:
  explicit StopAt(int stop_at) : stop_at_(stop_at) {}
  bool stop_requested() override { return asked_++ >= stop_at_; }
  void progress(std::uint64_t done, std::uint64_t total) override {
    reports.emplace_back(done, total);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

 private:
  int stop_at_;
  int asked_ = 0;
};

// Stopped before each entry in turn: what was removed is what the reply
// counts, and every entry that stays keeps its description.
TEST(Trash, AStopBetweenTwoRemovalsLeavesTheRestRestorable) {
  const std::pair<const char*, std::size_t> trashed[] = {
      {"a.txt", 100}, {"dir/b.bin", 23}, {"dir/sub/c.bin", 5}, {"e.txt", 7}};
  std::size_t left_before = SIZE_MAX;  // what the previous, earlier stop left
  for (const int stop_at : {0, 1, 2, 3, 4, 5, 6, 7, 8, 1000}) {
    SCOPED_TRACE("stopped before entry " + std::to_string(stop_at));
    TempHome home;
    const fs::path trash = home.home() / ".local/share/Trash";
    std::size_t held = 0;
    for (const auto& [name, bytes] : trashed) {
      write(trash / "files" / name, bytes);
      held += bytes;
    }
    for (const char* top : {"a.txt", "dir", "e.txt"}) {
      write(trash / "info" / (std::string(top) + ".trashinfo"), 1);
    }
    TestSystemPlatform os(std::vector<fs::path>{});
    StopAt watch(stop_at);
    auto freed = empty_recycle_bin(os, watch);
    ASSERT_TRUE(freed) << freed.error();

    std::size_t left = 0;
    for (const auto& [name, bytes] : trashed) {
      left += fs::exists(trash / "files" / name) ? bytes : 0;
    }
    EXPECT_EQ(*freed, held - left);
    // A later stop leaves no more; none removes nothing; no stop, everything.
    EXPECT_LE(left, left_before);
    left_before = left;
    if (stop_at == 0) {
      EXPECT_EQ(left, held);
    }
    if (stop_at == 1000) {
      EXPECT_EQ(left, 0u);
    }
    std::vector<std::string> described;
    for (const std::string& top : tidex_test::names_in(trash / "files")) {
      described.push_back(top + ".trashinfo");
    }
    EXPECT_EQ(tidex_test::names_in(trash / "info"), described);
    ASSERT_FALSE(watch.reports.empty());
    std::uint64_t done = 0;
    for (const auto& [reported, total] : watch.reports) {
      EXPECT_EQ(total, 3u);
      EXPECT_GE(reported, done);
      done = reported;
    }
    EXPECT_EQ(done, 3u - described.size());
  }
}

// As a normal user, a trashed folder without write permission keeps its
// file and one without execute permission keeps everything: both stay in
// files/ and so keep their .trashinfo, restorable. The rest goes, and the
// command fails with the permission error instead of reporting success.
TEST(Trash, WhatCannotBeRemovedStaysRestorableAndTheCommandFails) {
  TempHome home;
  const fs::path data = home.home() / "data";
  const fs::path trash = data / "Trash";
  write(trash / "files/gone.txt", 10);
  write(trash / "info/gone.txt.trashinfo", 1);
  write(trash / "files/locked/keep.txt", 20);
  write(trash / "info/locked.trashinfo", 1);
  write(trash / "files/closed/inner.txt", 40);
  write(trash / "info/closed.trashinfo", 1);
  write(trash / "info/orphan.trashinfo", 1);  // its entry is long gone
  // The helper runs as the unprivileged user, from a folder it can reach.
  const fs::path helper = home.home() / "empty-trash";
  fs::copy_file(TIDEX_EMPTY_TRASH_HELPER, helper);
  tidex_test::give_tree(home.home(), tidex_test::unprivileged_uid(),
                        tidex_test::unprivileged_gid());
  ::chmod((trash / "files/locked").c_str(), 0500);
  ::chmod((trash / "files/closed").c_str(), 0600);

  auto run = tidex_test::run_unprivileged(helper, {data.string()});
  if (!run) {
    GTEST_SKIP() << run.error();
  }
  EXPECT_EQ(run->exit_status, 1);
  EXPECT_EQ(run->output, "error: Permission denied (os error 13)\n");
  EXPECT_FALSE(fs::exists(trash / "files/gone.txt"));
  EXPECT_TRUE(fs::exists(trash / "files/locked/keep.txt"));
  EXPECT_EQ(tidex_test::names_in(trash / "files"), (std::vector<std::string>{"closed", "locked"}));
  EXPECT_EQ(tidex_test::names_in(trash / "info"),
            (std::vector<std::string>{"closed.trashinfo", "locked.trashinfo"}));
  ::chmod((trash / "files/closed").c_str(), 0700);
  EXPECT_TRUE(fs::exists(trash / "files/closed/inner.txt"));
  // Once what blocked it is gone, the same trash empties and reports its bytes.
  ::chmod((trash / "files/locked").c_str(), 0700);
  auto again = tidex_test::run_unprivileged(helper, {data.string()});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->exit_status, 0);
  EXPECT_EQ(again->output, "60\n");
  EXPECT_TRUE(fs::is_empty(trash / "files"));
}

// A trash that is a link, or that belongs to another user, is never
// emptied: what it leads to stays, whoever planted it.
TEST(Trash, ForeignOrLinkedTrashesAreLeftAlone) {
  const std::string uid = std::to_string(::geteuid());
  struct Case {
    const char* what;
    bool home_trash;  // else the volume trash .Trash-$uid
    bool as_link;     // else a folder of another user
  };
  const Case cases[] = {
      {"home trash as a link", true, true},
      {"home trash of another user", true, false},
      {"volume trash as a link", false, true},
      {"volume trash of another user", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    const fs::path volume = home.home() / "volume";
    fs::create_directories(volume);
    const fs::path trash =
        c.home_trash ? home.home() / ".local/share/Trash" : volume / (".Trash-" + uid);
    const fs::path precious = home.home() / "precious";
    write(precious / "files/data.bin", 1000);
    write(precious / "info/data.bin.trashinfo", 1);
    fs::create_directories(trash.parent_path());
    if (c.as_link) {
      fs::create_directory_symlink(precious, trash);
    } else {
      if (::geteuid() != 0) {
        continue;  // only root can give a folder away
      }
      fs::rename(precious, trash);
      tidex_test::give_tree(trash, 65534, 65534);
    }
    TestSystemPlatform os({volume});
    auto freed = empty_recycle_bin(os);
    ASSERT_TRUE(freed);
    EXPECT_EQ(*freed, 0u);
    const fs::path kept = c.as_link ? precious : trash;
    EXPECT_EQ(fs::file_size(kept / "files/data.bin"), 1000u);
    EXPECT_TRUE(fs::exists(kept / "info/data.bin.trashinfo"));
  }
}

// Builds `levels` nested folders named "d" below `top`, one descriptor at a
// time, and returns the deepest, still open.
int nest_folders(const fs::path& top, int levels) {
  int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < levels && folder >= 0; ++i) {
    const int child = ::mkdirat(folder, "d", 0755) == 0
                          ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : -1;
    ::close(folder);
    folder = child;
  }
  return folder;
}

// A tree far deeper than the number of descriptors a process may open, with
// a file and a link to an outside folder at its bottom, and another such link
// at its top: measured and removed whole, the outside folder untouched.
TEST(Trash, EmptiesATreeDeeperThanTheDescriptorLimitWithoutFollowingLinks) {
  TempHome home;
  const fs::path trash = home.home() / ".local/share/Trash";
  const fs::path outside = home.home() / "outside";
  write(outside / "keep.txt", 1000);
  write(trash / "info/deep.trashinfo", 1);
  write(trash / "info/outlink.trashinfo", 1);
  fs::create_directories(trash / "files/deep");
  fs::create_directory_symlink(outside, trash / "files/outlink");
  constexpr int kLevels = 30000;
  const int bottom = nest_folders(trash / "files/deep", kLevels);
  ASSERT_GE(bottom, 0);
  const int leaf = ::openat(bottom, "leaf.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::write(leaf, "1234567", 7), 7);
  ::close(leaf);
  ASSERT_EQ(::symlinkat(outside.c_str(), bottom, "outlink"), 0);
  ::close(bottom);
  const auto link_size = outside.string().size();

  // An ordinary descriptor limit, far below the depth.
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit ordinary = saved;
  ordinary.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
  ::setrlimit(RLIMIT_NOFILE, &ordinary);
  TestSystemPlatform os;
  auto freed = empty_recycle_bin(os);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  const bool deep_gone = !fs::exists(fs::symlink_status(trash / "files/deep"));
  if (!deep_gone) {
    // Left behind by a failed run: removed here so that the fixture can go.
    std::system(("rm -rf -- '" + (trash / "files/deep").string() + "'").c_str());
  }
  ASSERT_TRUE(freed) << freed.error();
  EXPECT_EQ(*freed, 7 + 2 * link_size);
  EXPECT_TRUE(deep_gone);
  EXPECT_TRUE(fs::is_empty(trash / "files"));
  EXPECT_TRUE(fs::is_empty(trash / "info"));
  EXPECT_EQ(tidex_test::read_file(outside / "keep.txt"), std::string(1000, 'x'));
}

TEST(Trash, NoTrashAtAllHoldsNothing) {
  TempHome home;
  TestSystemPlatform os;
  EXPECT_EQ(*empty_recycle_bin(os), 0u);
}

}  // namespace
}  // namespace tidex_lib::commands
