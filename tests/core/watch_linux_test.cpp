// Watching a folder through inotify on a temporary HOME, and the automatic
// organising over it with real events: slow writers, renamed downloads,
// bursts that overflow the kernel's queue, a Desktop that goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/auto/desktop_watch.hpp"
#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib {
namespace {

using namespace std::chrono_literals;
using platform::WatchEvent;
using platform::WatchEventKind;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

// Every event until the watch has been quiet for a moment (a bounded wait
// for events the kernel already queued, not a timing assertion).
std::vector<WatchEvent> drain(platform::FolderWatch& watch) {
  std::vector<WatchEvent> all;
  while (true) {
    auto events = watch.next(100ms);
    EXPECT_TRUE(events);
    if (!events || events->empty()) {
      return all;
    }
    all.insert(all.end(), events->begin(), events->end());
  }
}

std::string describe(const std::vector<WatchEvent>& events) {
  static const std::map<WatchEventKind, std::string> names = {
      {WatchEventKind::kWritten, "written"},   {WatchEventKind::kMovedIn, "moved-in"},
      {WatchEventKind::kLinked, "linked"},     {WatchEventKind::kCreated, "created"},
      {WatchEventKind::kModified, "modified"}, {WatchEventKind::kRemoved, "removed"},
      {WatchEventKind::kOverflow, "overflow"}, {WatchEventKind::kFolderGone, "gone"},
  };
  std::string text;
  for (const WatchEvent& event : events) {
    text += (text.empty() ? "" : " ") + names.at(event.kind);
    if (!event.name.empty()) {
      text += ":" + event.name + (event.is_folder ? "/" : "");
    }
    if (!event.from.empty()) {
      text += "<" + event.from;
    }
  }
  return text;
}

TEST(LinuxWatch, TellsWhatHappensInTheFolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> act;
    std::string events;
  };
  const std::vector<Case> cases = {
      {"a file written", [](const fs::path& d) { std::ofstream(d / "a.txt") << "A"; },
       "created:a.txt modified:a.txt written:a.txt"},
      {"renamed within", [](const fs::path& d) { fs::rename(d / "old.txt", d / "b.txt"); },
       "removed:old.txt moved-in:b.txt<old.txt"},
      {"renamed over a name",
       [](const fs::path& d) {
         fs::rename(d.parent_path() / "outside.txt", d / "film.mp4.part");
         fs::rename(d / "film.mp4.part", d / "old.txt");
       },
       "moved-in:film.mp4.part removed:film.mp4.part moved-in:old.txt<film.mp4.part"},
      {"a file made unnamed, then linked in",
       [](const fs::path& d) {
         const int fd = ::open(d.c_str(), O_TMPFILE | O_WRONLY, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "T", 1), 1);
         const std::string self = "/proc/self/fd/" + std::to_string(fd);
         ASSERT_EQ(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (d / "linked.txt").c_str(),
                            AT_SYMLINK_FOLLOW),
                   0);
         ::close(fd);
       },
       "created:linked.txt written:linked.txt"},
      {"moved in and out",
       [](const fs::path& d) {
         fs::rename(d.parent_path() / "outside.txt", d / "in.txt");
         fs::rename(d / "old.txt", d.parent_path() / "out.txt");
       },
       "moved-in:in.txt removed:old.txt"},
      {"links",
       [](const fs::path& d) {
         fs::create_symlink("old.txt", d / "sym");
         fs::create_hard_link(d / "old.txt", d / "hard");
       },
       "linked:sym linked:hard"},
      {"a folder made and removed",
       [](const fs::path& d) {
         fs::create_directory(d / "dir");
         fs::remove(d / "dir");
       },
       "created:dir/ removed:dir/"},
      {"the folder removed", [](const fs::path& d) { fs::remove_all(d); }, "removed:old.txt gone"},
      {"the folder moved", [](const fs::path& d) { fs::rename(d, d.parent_path() / "moved"); },
       "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    home.file("old.txt", "O");
    std::ofstream(home.home() / "outside.txt") << "X";
    TestSystemPlatform os;
    auto watch = os.watch_folder(home.desktop());
    ASSERT_TRUE(watch);
    c.act(home.desktop());
    EXPECT_EQ(describe(drain(**watch)), c.events);
  }
}

TEST(LinuxWatch, FailsForWhatIsNoFolderAndWakesFromAnotherThread) {
  TempHome home;
  TestSystemPlatform os;
  EXPECT_EQ(os.watch_folder(home.home() / "missing").error().code, ENOENT);
  EXPECT_EQ(os.watch_folder(home.file("file.txt")).error().code, ENOTDIR);

  auto watch = os.watch_folder(home.desktop());
  ASSERT_TRUE(watch);
  std::thread waker([&] { (*watch)->wake(); });
  auto events = (*watch)->next(std::nullopt);  // would wait forever without the wake
  waker.join();
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->empty());
}

// The automatic organising over real events, with a short settle period.
class AutoOrganizeOnLinux : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kSettle{300};

  // Runs the watch on a thread of its own, organising each batch, until
  // finish(); returns the files moved per batch.
  void start() {
    ASSERT_TRUE(watch.open());
    runner = std::thread([this] {
      while (true) {
        auto batch = watch.next_batch();
        if (!batch) {
          error = batch.error();
          return;
        }
        if (batch->empty()) {
          return;
        }
        auto organised =
            auto_organize::organize_arrivals(os, state, settings, watch.desktop_folder(), *batch);
        ASSERT_TRUE(organised);
        batches.push_back(organised->moved);
        moved += organised->moved;
      }
    });
  }
  void finish() {
    watch.stop();
    if (runner.joinable()) {
      runner.join();
    }
  }
  // Waits (bounded) until `count` files were moved.
  bool wait_for_moved(std::uint64_t count) {
    for (int i = 0; i < 600 && moved.load() < count; ++i) {
      std::this_thread::sleep_for(50ms);
    }
    return moved.load() >= count;
  }
  ~AutoOrganizeOnLinux() override { finish(); }

  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  auto_organize::OrganizeSettings settings{"◇", {}};
  auto_organize::DesktopWatch watch{os, state.put_back, kSettle};
  std::thread runner;
  std::vector<std::uint64_t> batches;
  std::atomic<std::uint64_t> moved = 0;
  std::optional<CommandError> error;
};

TEST_F(AutoOrganizeOnLinux, ASlowWriterIsNotMovedWhileItWrites) {
  home.file("there-before.txt", "stays");
  start();
  {
    // Open for seconds, writing now and then, and longer than the settle
    // period without a write once: only the close makes it an arrival.
    std::ofstream slow(home.desktop() / "slow.log");
    for (int i = 0; i < 8; ++i) {
      slow << "line " << i << '\n' << std::flush;
      std::this_thread::sleep_for(i == 3 ? 2 * kSettle : kSettle / 3);
      EXPECT_TRUE(fs::exists(home.desktop() / "slow.log")) << "moved while open, after " << i;
    }
  }
  ASSERT_TRUE(wait_for_moved(1));
  finish();
  EXPECT_EQ(tidex_test::read_file(home.at("◇LOG/slow.log")).size(), 8u * 7u);
  EXPECT_TRUE(fs::exists(home.desktop() / "there-before.txt"));
}

TEST_F(AutoOrganizeOnLinux, ARenamedDownloadIsMovedOnceComplete) {
  start();
  {
    std::ofstream part(home.desktop() / "movie.mp4.crdownload");
    part << "half";
  }
  std::this_thread::sleep_for(3 * kSettle);
  EXPECT_TRUE(fs::exists(home.desktop() / "movie.mp4.crdownload"));
  fs::rename(home.desktop() / "movie.mp4.crdownload", home.desktop() / "movie.mp4");
  ASSERT_TRUE(wait_for_moved(1));
  finish();
  EXPECT_EQ(tidex_test::read_file(home.at("◇MP4/movie.mp4")), "half");
}

TEST_F(AutoOrganizeOnLinux, ABurstOfTenThousandOverflowsAndEveryFileMovesOnce) {
  constexpr int kFiles = 10000;
  start();
  const auto writing_began = std::chrono::steady_clock::now();
  for (int i = 0; i < kFiles; ++i) {
    const fs::path path = home.desktop() / ("f" + std::to_string(i) + (i % 2 ? ".txt" : ".pdf"));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  const auto writing_time = std::chrono::steady_clock::now() - writing_began;
  ASSERT_TRUE(wait_for_moved(kFiles)) << moved.load();
  finish();
  EXPECT_FALSE(error) << *error;
  EXPECT_EQ(tidex_test::names_in(home.at("◇TXT")).size(), kFiles / 2u);
  EXPECT_EQ(tidex_test::names_in(home.at("◇PDF")).size(), kFiles / 2u);
  EXPECT_EQ(tidex_test::names_in(home.desktop()).size(), 2u);
  // Files that settle while later ones are still being written form a batch
  // of their own: a burst written slowly (a busy machine) may be cut once per
  // settle period of its writing, and no more often.
  const auto settle_periods = static_cast<std::size_t>(writing_time / kSettle);
  EXPECT_LE(batches.size(), 10u + settle_periods);
  std::printf("10,000-file burst written in %lld ms: %zu batches\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(writing_time).count()),
              batches.size());
}

TEST_F(AutoOrganizeOnLinux, UndoPutsBackAndItStays) {
  start();
  home.file("a.txt", "A");
  ASSERT_TRUE(wait_for_moved(1));
  // Undo runs where the batches run in the program; here the test's thread.
  auto undone = commands::undo_last_operation(os, state);
  ASSERT_TRUE(undone);
  std::this_thread::sleep_for(4 * kSettle);
  finish();
  EXPECT_EQ(moved.load(), 1u);
  EXPECT_EQ(tidex_test::read_file(home.desktop() / "a.txt"), "A");
}

TEST_F(AutoOrganizeOnLinux, ADesktopThatGoesEndsTheWatchWithItsError) {
  start();
  fs::rename(home.desktop(), home.home() / "Desktop-gone");
  runner.join();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, CommandError::Kind::kNoDesktop);
}

}  // namespace
}  // namespace tidex_lib
