// Organising new arrivals on the Desktop: which names arrive, when they are
// ready, how they form batches, and the whole watch over a Desktop in memory
// with a clock of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/auto/arrivals.hpp"
#include "core/auto/desktop_watch.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/undo.hpp"
#include "support/fault_platform.hpp"
#include "support/memory_platform.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::auto_organize {
namespace {

using platform::WatchEvent;
using platform::WatchEventKind;
using std::chrono::milliseconds;
using tidex_test::Failure;
using tidex_test::FaultPlatform;
using tidex_test::MemoryPlatform;
using Call = FaultPlatform::Call;
using Kind = CommandError::Kind;
namespace fs = std::filesystem;

constexpr milliseconds kSettle{2000};
const Instant kStart = Instant{} + std::chrono::hours(1);

WatchEvent event(WatchEventKind kind, std::string name, bool is_folder = false) {
  return {kind, std::move(name), is_folder};
}

// A rename within the folder from `from` to `name`, as the watch tells it.
WatchEvent renamed(std::string name, std::string from) {
  return {WatchEventKind::kMovedIn, std::move(name), false, std::move(from)};
}

TEST(InProgressNames, DownloadsAndLockFilesButNotTheirFinalNames) {
  const std::map<std::string, bool> cases = {
      {"a.pdf.crdownload", true},
      {"a.pdf.part", true},
      {"a.PART", true},
      {"a.partial", true},
      {"a.download", true},
      {"a.opdownload", true},
      {"a.tmp", true},
      {"a.TMP", true},
      {"~$report.docx", true},
      {".~lock.report.odt#", true},
      {"a.pdf", false},
      {"a.parts", false},
      {"part", false},
      {"apart", false},
      {"a.tmp.pdf", false},
      {"x~$y", false},
      {".~lock.report.odt", false},
      {"~report.docx", false},
  };
  for (const auto& [name, in_progress] : cases) {
    EXPECT_EQ(is_in_progress_name(name), in_progress) << name;
  }
}

// The events of one name over time, and when it is organised (nothing:
// never, within the test's minute).
TEST(ArrivalTracker, WhichNamesArriveAndWhenTheyAreReady) {
  using K = WatchEventKind;
  struct Step {
    int at_ms;
    WatchEvent seen;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<int> organised_at_ms;
  };
  const std::vector<Case> cases = {
      {"written and closed", {{0, event(K::kWritten, "a.txt")}}, 2000},
      {"moved in", {{0, event(K::kMovedIn, "a.txt")}}, 2000},
      {"a link made", {{0, event(K::kLinked, "a.txt")}}, 2000},
      {"only created: its writer has not closed it", {{0, event(K::kCreated, "a.txt")}}, {}},
      {"written again: the period starts over",
       {{0, event(K::kWritten, "a.txt")}, {1500, event(K::kModified, "a.txt")}},
       3500},
      {"a writer that keeps writing for seconds",
       {{0, event(K::kCreated, "a.txt")},
        {1000, event(K::kModified, "a.txt")},
        {2500, event(K::kModified, "a.txt")},
        {4000, event(K::kWritten, "a.txt")}},
       6000},
      {"present at the start", {{0, event(K::kWritten, "old.txt")}}, {}},
      {"present at the start, removed, and come again",
       {{0, event(K::kRemoved, "old.txt")}, {100, event(K::kMovedIn, "old.txt")}},
       2100},
      {"removed before it settled",
       {{0, event(K::kWritten, "a.txt")}, {1000, event(K::kRemoved, "a.txt")}},
       {}},
      {"a folder", {{0, event(K::kMovedIn, "dir", true)}}, {}},
      {"a download in progress", {{0, event(K::kWritten, "a.pdf.crdownload")}}, {}},
      {"a download renamed to its final name",
       {{0, event(K::kCreated, "a.pdf.crdownload")},
        {9000, event(K::kWritten, "a.pdf.crdownload")},
        {9000, event(K::kRemoved, "a.pdf.crdownload")},
        {9000, event(K::kMovedIn, "a.pdf")}},
       11000},
      {"a placeholder beside its download waits for the download",
       {{0, event(K::kWritten, "a.pdf")},
        {0, event(K::kCreated, "a.pdf.part")},
        {20000, event(K::kRemoved, "a.pdf.part")},
        {20000, event(K::kMovedIn, "a.pdf")}},
       22000},
      {"a file open in an office suite waits for its lock file",
       {{0, event(K::kWritten, "a.odt")},
        {10, event(K::kCreated, ".~lock.a.odt#")},
        {30000, event(K::kRemoved, ".~lock.a.odt#")}},
       32000},
      {"lock files", {{0, event(K::kWritten, "~$a.docx")}}, {}},
      {"a download renamed over its placeholder, both there at the start",
       {{0, event(K::kRemoved, "film.mp4.part")}, {0, renamed("film.mp4", "film.mp4.part")}},
       2000},
      {"a download's partial file renamed to its final name",
       {{0, event(K::kCreated, "a.pdf.crdownload")},
        {9000, event(K::kWritten, "a.pdf.crdownload")},
        {9000, event(K::kRemoved, "a.pdf.crdownload")},
        {9000, renamed("a.pdf", "a.pdf.crdownload")}},
       11000},
      {"a file there at the start renamed by the user",
       {{0, event(K::kRemoved, "draft.txt")}, {0, renamed("final.txt", "draft.txt")}},
       {}},
      {"an arrival renamed before it settled",
       {{0, event(K::kWritten, "a.txt")},
        {1000, event(K::kRemoved, "a.txt")},
        {1000, renamed("b.txt", "a.txt")}},
       3000},
      {"a document open in Word waits for its owner file",
       {{0, event(K::kWritten, "report.docx")},
        {10, event(K::kCreated, "~$report.docx")},
        {30000, event(K::kRemoved, "~$report.docx")}},
       32000},
      {"a long name waits for Word's owner file of its shortened name",
       {{0, event(K::kWritten, "document.docx")},
        {10, event(K::kCreated, "~$cument.docx")},
        {30000, event(K::kRemoved, "~$cument.docx")}},
       32000},
      {"the shortened owner file counts characters, not bytes",
       {{0, event(K::kWritten, "報告書の最終版.docx")},
        {10, event(K::kCreated, "~$書の最終版.docx")},
        {30000, event(K::kRemoved, "~$書の最終版.docx")}},
       32000},
      {"a stem of six characters is never shortened",
       {{0, event(K::kWritten, "abcdef.docx")}, {10, event(K::kCreated, "~$cdef.docx")}},
       2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrivalTracker tracker(kSettle);
    tracker.start({"old.txt", "other.pdf", "film.mp4", "film.mp4.part", "draft.txt"});
    std::optional<int> organised;
    std::size_t next = 0;
    for (int ms = 0; ms <= 60000 && !organised; ++ms) {
      while (next < c.steps.size() && c.steps[next].at_ms == ms) {
        tracker.saw(c.steps[next].seen, kStart + milliseconds(ms));
        ++next;
      }
      if (!tracker.take_batch(kStart + milliseconds(ms)).empty()) {
        organised = ms;
      }
    }
    EXPECT_EQ(organised, c.organised_at_ms);
  }
}

TEST(ArrivalTracker, KeptNamesAndListingsAfterLostEvents) {
  ArrivalTracker tracker(kSettle);
  tracker.start({"old.txt", "gone.txt"});
  tracker.saw(event(WatchEventKind::kWritten, "back.txt"), kStart);
  tracker.keep("back.txt");  // undo put it back
  tracker.saw(event(WatchEventKind::kMovedIn, "back.txt"), kStart);
  EXPECT_EQ(tracker.pending(), 0u);
  EXPECT_FALSE(tracker.due());

  tracker.saw(event(WatchEventKind::kWritten, "vanishes.txt"), kStart);
  // Events were lost: the listing is what counts.
  tracker.relist({{"old.txt"}, {"back.txt"}, {"new.txt"}, {"dir", true}, {"x.part"}},
                 kStart + milliseconds(100));
  EXPECT_EQ(tracker.pending(), 1u);
  EXPECT_EQ(tracker.take_batch(kStart + milliseconds(2100)), std::vector<NativeName>{"new.txt"});
  // gone.txt was not listed: it is forgotten, and arrives when it comes again.
  tracker.saw(event(WatchEventKind::kMovedIn, "gone.txt"), kStart + milliseconds(3000));
  tracker.saw(event(WatchEventKind::kMovedIn, "old.txt"), kStart + milliseconds(3000));
  EXPECT_EQ(tracker.take_batch(kStart + milliseconds(5000)), std::vector<NativeName>{"gone.txt"});
  // A batch's names are kept once taken: an arrival that stayed does not come again.
  tracker.saw(event(WatchEventKind::kWritten, "new.txt"), kStart + milliseconds(6000));
  EXPECT_EQ(tracker.pending(), 0u);
}

// Arrivals over `burst_ms`, `count` of them evenly spread; the batches a
// watcher that wakes exactly when one is due takes, and the longest any file
// waited past its settle period.
std::vector<std::vector<NativeName>> batches_of_burst(int count, int burst_ms,
                                                      milliseconds* longest_extra = nullptr) {
  ArrivalTracker tracker(kSettle);
  tracker.start({});
  std::vector<std::vector<NativeName>> batches;
  int sent = 0;
  for (int ms = 0; ms <= burst_ms + 10000; ++ms) {
    const Instant now = kStart + milliseconds(ms);
    while (sent < count &&
           static_cast<long long>(sent) * burst_ms <= static_cast<long long>(ms) * count) {
      tracker.saw(event(WatchEventKind::kWritten, "f" + std::to_string(sent) + ".txt"), now);
      ++sent;
    }
    if (auto batch = tracker.take_batch(now); !batch.empty()) {
      if (longest_extra != nullptr) {
        // The first file of a batch arrived first: f<i> at i * burst / count.
        const int first = std::stoi(batch.front().substr(1));
        const auto extra =
            milliseconds(ms - static_cast<int>(static_cast<long long>(first) * burst_ms / count)) -
            kSettle;
        *longest_extra = std::max(*longest_extra, extra);
      }
      batches.push_back(std::move(batch));
    }
  }
  return batches;
}

TEST(ArrivalTracker, ABurstGivesFewBatchesWithEveryFileOnce) {
  struct Case {
    int count;
    int burst_ms;
    std::size_t most_batches;
  };
  // A stream that goes on is organised about once a second, no file waiting
  // more than a second past its settle period.
  for (const Case& c : {Case{10000, 800, 1}, Case{5000, 5000, 6}, Case{3000, 20000, 21}}) {
    SCOPED_TRACE(std::to_string(c.count) + " files in " + std::to_string(c.burst_ms) + " ms");
    milliseconds longest_extra{0};
    const auto batches = batches_of_burst(c.count, c.burst_ms, &longest_extra);
    // To the millisecond the arrivals are spread at.
    EXPECT_LE(longest_extra, ArrivalTracker::kLongestExtraWait + milliseconds(1));
    std::set<NativeName> seen;
    std::size_t total = 0;
    for (const auto& batch : batches) {
      total += batch.size();
      seen.insert(batch.begin(), batch.end());
    }
    EXPECT_EQ(total, static_cast<std::size_t>(c.count));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.count));
    EXPECT_LE(batches.size(), c.most_batches);
  }
}

// The whole watch on a Desktop in memory, through a fault platform for the
// cases that make calls fail or count them. The test's clock moves on only
// while the watch waits; a wait with no end, or one past the run's end,
// ends the run.
class DesktopWatchInMemory : public ::testing::Test {
 protected:
  DesktopWatchInMemory() {
    os.set_watch_idle([this](std::optional<milliseconds> timeout) {
      if (!timeout || now + *timeout > deadline) {
        watch.interrupt();
        return;
      }
      now += *timeout;
      waited += *timeout;
    });
  }

  // Runs the watch until it has nothing left to wait for within
  // `for_at_most`, organising each batch; returns the files moved per batch.
  // The failures told go into `told`.
  std::vector<std::uint64_t> run(milliseconds for_at_most = std::chrono::hours(1)) {
    deadline = now + for_at_most;
    std::vector<std::uint64_t> moved;
    while (true) {
      auto batch = watch.next_batch();
      EXPECT_TRUE(batch) << batch.error();
      if (!batch || batch->empty()) {
        break;
      }
      auto organised = organize_batch(faulty, state, settings, watch, *batch);
      EXPECT_TRUE(organised);
      if (organised) {
        moved.push_back(organised->moved);
        told.insert(told.end(), organised->told.begin(), organised->told.end());
        if (organised->moved > 0) {
          moved_at.push_back(now - kStart);
        }
      }
    }
    return moved;
  }

  // What a failure of `name` on the Desktop reads as.
  std::string told_of(const std::string& name, const tidex_test::Fault& fault) const {
    return (desktop / name).string() + ": " + fault.text;
  }

  const fs::path desktop = "/home/user/Desktop";
  MemoryPlatform os{desktop};
  FaultPlatform faulty{os};  // what the watch and the batches go through
  state::AppState state;
  OrganizeSettings settings{"◇", {}};
  Instant now = kStart;
  Instant deadline = Instant::max();
  milliseconds waited{0};
  std::vector<std::string> told;
  // When each batch that moved files ran, from the start.
  std::vector<Instant::duration> moved_at;
  DesktopWatch watch{faulty, state.put_back, kSettle, [this] { return now; }};
};

TEST_F(DesktopWatchInMemory, OrganisesArrivalsAndLeavesWhatWasThere) {
  ASSERT_TRUE(os.add_file(desktop / "old.txt", "old"));
  ASSERT_TRUE(os.add_folder(desktop / "project"));
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "new.txt", "new"));
  ASSERT_TRUE(os.add_file(desktop / "photo.JPG", "jpg"));
  ASSERT_TRUE(os.add_file(desktop / "b.pdf.crdownload", "half"));
  ASSERT_TRUE(os.add_folder(desktop / "arrived folder"));

  EXPECT_EQ(run(), std::vector<std::uint64_t>{2});
  EXPECT_EQ(waited, kSettle);
  EXPECT_EQ(os.snapshot(desktop), (std::map<std::string, std::string>{
                                      {"old.txt", "file:old"},
                                      {"project", "dir"},
                                      {"b.pdf.crdownload", "file:half"},
                                      {"arrived folder", "dir"},
                                      {"◇TXT", "dir"},
                                      {"◇TXT/new.txt", "file:new"},
                                      {"◇JPG", "dir"},
                                      {"◇JPG/photo.JPG", "file:jpg"},
                                  }));
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(state.history.newest_origin(), state::BatchOrigin::kAutomatic);
}

TEST_F(DesktopWatchInMemory, WhatUndoPutsBackStays) {
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "a.txt", "A"));
  ASSERT_TRUE(os.add_file(desktop / "b.txt", "B"));
  EXPECT_EQ(run(), std::vector<std::uint64_t>{2});

  auto undone = commands::undo_last_operation(os, state);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, 2u);
  // Much later, nothing has moved them again.
  now += std::chrono::minutes(5);
  EXPECT_TRUE(run().empty());
  EXPECT_EQ(os.snapshot(desktop), (std::map<std::string, std::string>{
                                      {"a.txt", "file:A"}, {"b.txt", "file:B"}, {"◇TXT", "dir"}}));
  // A file that arrives afterwards is organised; the ones put back stay.
  ASSERT_TRUE(os.add_file(desktop / "c.txt", "C"));
  EXPECT_EQ(run(), std::vector<std::uint64_t>{1});
  EXPECT_TRUE(os.snapshot(desktop).contains("a.txt"));
  EXPECT_TRUE(os.snapshot(desktop).contains("◇TXT/c.txt"));
}

// The undo runs before the watch has read the removals of the batch it takes
// back: those removals, read after the undo told of its places, must not
// make the files put back arrivals again.
TEST_F(DesktopWatchInMemory, AnUndoBeforeTheBatchsRemovalsAreReadStays) {
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "a.txt", "A"));
  auto batch = watch.next_batch();
  ASSERT_TRUE(batch);
  ASSERT_EQ(*batch, std::vector<NativeName>{NativeName("a.txt")});
  auto organised = organize_arrivals(os, state, settings, watch.desktop_folder(), *batch);
  ASSERT_TRUE(organised);
  EXPECT_EQ(organised->moved, 1u);
  auto undone = commands::undo_last_operation(os, state);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, 1u);

  now += std::chrono::minutes(5);
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(os.snapshot(desktop).contains("a.txt"));
  // Removed and written again by the user, it is an arrival once more.
  ASSERT_TRUE(os.remove_file(desktop / "a.txt"));
  ASSERT_TRUE(os.add_file(desktop / "a.txt", "A2"));
  EXPECT_EQ(run(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(os.snapshot(desktop).at("◇TXT/a.txt"), "file:A2");
}

TEST_F(DesktopWatchInMemory, ExclusionsCollisionsAndAFailedMove) {
  ASSERT_TRUE(os.add_file(desktop / "◇TXT/a.txt", "earlier"));
  settings.excluded = {(desktop / "keep.txt").string()};
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "a.txt", "A"));
  ASSERT_TRUE(os.add_file(desktop / "keep.txt", "K"));
  ASSERT_TRUE(os.add_file(desktop / "locked.txt", "L"));
  ASSERT_TRUE(os.add_file(desktop / "link.url", "U"));
  ASSERT_TRUE(os.add_file(desktop / "z.md", "Z"));
  faulty.fail({Call::kRename, 0, desktop / "locked.txt"}, platform::OsError(EACCES));

  EXPECT_EQ(run(kSettle), std::vector<std::uint64_t>{2});
  EXPECT_EQ(told, std::vector<std::string>{told_of("locked.txt", tidex_test::kAccessDenied)});
  const auto tree = os.snapshot(desktop);
  EXPECT_EQ(tree.at("◇TXT/a.txt"), "file:earlier");
  std::size_t suffixed = 0;
  for (const auto& [path, what] : tree) {
    if (path.starts_with("◇TXT/a_") && what == "file:A") {
      ++suffixed;
    }
  }
  EXPECT_EQ(suffixed, 1u);
  EXPECT_EQ(tree.at("keep.txt"), "file:K");
  EXPECT_EQ(tree.at("locked.txt"), "file:L");
  EXPECT_EQ(tree.at("link.url"), "file:U");
  EXPECT_EQ(tree.at("◇MD/z.md"), "file:Z");
  // The failed one is tried again, less and less often, and told of once.
  const std::vector<std::uint64_t> retries = run(std::chrono::minutes(10));
  EXPECT_GE(retries.size(), 8u);
  EXPECT_LE(retries.size(), 12u);
  EXPECT_TRUE(std::ranges::all_of(retries, [](std::uint64_t moved) { return moved == 0; }));
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(os.snapshot(desktop).at("locked.txt"), "file:L");
}

// A move that fails leaves its file pending: it is tried again after 1 s,
// 2 s, 4 s..., told of once however often it fails, and moved once the
// fault is gone.
TEST_F(DesktopWatchInMemory, AFailedMoveIsTriedAgainUntilItGoesThrough) {
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "a.txt", "A"));
  ASSERT_TRUE(os.add_file(desktop / "b.txt", "B"));
  ASSERT_TRUE(os.add_file(desktop / "c.pdf", "C"));
  for (int nth = 1; nth <= 3; ++nth) {
    // A read-only target for the first three tries.
    faulty.fail({Call::kRename, nth, desktop / "a.txt"}, platform::OsError(EACCES));
    faulty.fail({Call::kRename, nth, desktop / "b.txt"}, platform::OsError(EACCES));
  }
  // A full disk for the target's first two creations.
  faulty.fail({Call::kOpenTargetFolder, 1, desktop / "◇PDF"}, platform::OsError(ENOSPC));
  faulty.fail({Call::kOpenTargetFolder, 2, desktop / "◇PDF"}, platform::OsError(ENOSPC));

  run();
  EXPECT_EQ(os.snapshot(desktop), (std::map<std::string, std::string>{
                                      {"◇TXT", "dir"},
                                      {"◇TXT/a.txt", "file:A"},
                                      {"◇TXT/b.txt", "file:B"},
                                      {"◇PDF", "dir"},
                                      {"◇PDF/c.pdf", "file:C"},
                                  }));
  EXPECT_EQ(told, (std::vector<std::string>{told_of("a.txt", tidex_test::kAccessDenied),
                                            told_of("b.txt", tidex_test::kAccessDenied),
                                            told_of("c.pdf", tidex_test::kNoSpace)}));
  // Settled after 2 s; c.pdf went on the third try (1 + 2 s later), the
  // others on the fourth (1 + 2 + 4 s later).
  EXPECT_EQ(moved_at, (std::vector<Instant::duration>{milliseconds(5000), milliseconds(9000)}));
}

// Files that a target's renaming or another program's move strand are not
// left behind: the batch goes on into the target it opened, and a file
// taken by someone else meanwhile is passed over without a word.
TEST_F(DesktopWatchInMemory, ATargetGoneMidBatchIsMadeAgain) {
  ASSERT_TRUE(watch.open());
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(os.add_file(desktop / ("t" + std::to_string(i) + ".txt"), "T"));
  }
  ASSERT_TRUE(os.add_file(desktop / "taken.pdf", "P"));
  faulty.before({Call::kRename, 3}, [&](const FaultPlatform::CallInfo&) {
    ASSERT_TRUE(os.rename_no_replace(desktop / "◇TXT", desktop / "renamed"));
  });
  faulty.before({Call::kRename, 0, desktop / "taken.pdf"}, [&](const FaultPlatform::CallInfo&) {
    ASSERT_TRUE(os.rename_no_replace(desktop / "taken.pdf", "/home/user/taken.pdf"));
  });

  EXPECT_EQ(run(), std::vector<std::uint64_t>{6});
  EXPECT_TRUE(told.empty()) << told.front();
  const auto tree = os.snapshot(desktop);
  EXPECT_EQ(std::ranges::count_if(tree,
                                  [](const auto& entry) {
                                    return entry.first.ends_with(".txt") &&
                                           !entry.first.starts_with("t");
                                  }),
            6);
  EXPECT_TRUE(tree.contains("renamed"));
  EXPECT_TRUE(os.snapshot("/home/user").contains("taken.pdf"));
}

TEST_F(DesktopWatchInMemory, LostEventsAreFoundByOneListing) {
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(os.add_file(desktop / ("old" + std::to_string(i) + ".txt")));
  }
  // The 100 files' 200 events overflow it; the 100 moves' events do not.
  os.set_watch_capacity(150);
  ASSERT_TRUE(watch.open());
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(os.add_file(desktop / ("new" + std::to_string(i) + ".pdf")));
  }
  const int listings = faulty.calls(Call::kList);
  EXPECT_EQ(run(), std::vector<std::uint64_t>{100});
  EXPECT_EQ(faulty.calls(Call::kList), listings + 1);
  EXPECT_EQ(os.snapshot(desktop / "◇PDF").size(), 100u);
  EXPECT_TRUE(os.snapshot(desktop).contains("old7.txt"));
}

TEST_F(DesktopWatchInMemory, ADesktopThatGoesEndsTheWatch) {
  const fs::path elsewhere = "/home/user/Desktop-moved";
  ASSERT_TRUE(watch.open());
  ASSERT_TRUE(os.add_file(desktop / "a.txt"));
  ASSERT_TRUE(os.rename_no_replace(desktop, elsewhere));
  auto batch = watch.next_batch();
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error(), (Failure{Kind::kNoDesktop}));
  // Nothing was moved in the folder that went.
  EXPECT_EQ(os.snapshot(elsewhere), (std::map<std::string, std::string>{{"a.txt", "file:"}}));
}

// The watch is pinned to the Desktop it opened: once the configured Desktop
// is another folder (another path configured, or the Desktop a link that now
// points elsewhere), the next batch ends the watch and nothing moves, neither
// in the folder watched nor in the new one.
TEST(DesktopWatchPinned, EndsWhenTheDesktopBecomesAnotherFolder) {
  struct Case {
    const char* what;
    fs::path watched;  // where the watch's events come from
    fs::path other;    // the folder the Desktop comes to be
    std::function<void(MemoryPlatform&)> change;
    fs::path told;  // the Desktop the error names
  };
  const fs::path home = "/home/user";
  const std::vector<Case> cases = {
      {"another Desktop configured", home / "Desktop", home / "Docs",
       [&](MemoryPlatform& os) { os.set_desktop(home / "Docs"); }, home / "Docs"},
      {"a linked Desktop pointed elsewhere", "/data/A", "/data/B",
       [&](MemoryPlatform& os) {
         ASSERT_TRUE(os.remove_file(home / "Desktop"));
         ASSERT_TRUE(os.add_link(home / "Desktop", "/data/B"));
       },
       home / "Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform os(home / "Desktop");
    if (c.watched != home / "Desktop") {
      ASSERT_TRUE(os.remove_folder(home / "Desktop"));
      ASSERT_TRUE(os.add_folder(c.watched));
      ASSERT_TRUE(os.add_link(home / "Desktop", c.watched.string()));
    }
    ASSERT_TRUE(os.add_file(c.other / "important.pdf", "mine"));
    state::AppState state;
    Instant now = kStart;
    DesktopWatch watch(os, state.put_back, kSettle, [&] { return now; });
    os.set_watch_idle([&](std::optional<milliseconds> timeout) {
      if (!timeout) {
        watch.interrupt();
        return;
      }
      now += *timeout;
    });
    ASSERT_TRUE(watch.open());
    c.change(os);
    // The same name in both: a batch that followed the path would move the new one's.
    ASSERT_TRUE(os.add_file(c.watched / "important.pdf", "arrived"));
    auto batch = watch.next_batch();
    ASSERT_FALSE(batch);
    EXPECT_EQ(batch.error(), (Failure{Kind::kWatchedDesktopChanged, std::nullopt, c.told}));
    EXPECT_EQ(os.snapshot(c.watched),
              (std::map<std::string, std::string>{{"important.pdf", "file:arrived"}}));
    EXPECT_EQ(os.snapshot(c.other),
              (std::map<std::string, std::string>{{"important.pdf", "file:mine"}}));
  }
}

TEST_F(DesktopWatchInMemory, OpeningFails) {
  faulty.fail({Call::kWatchFolder, 0, desktop}, platform::OsError(ENOSPC));
  auto opened = watch.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (Failure{Kind::kNoSpace, ENOSPC, desktop}));
  // No one listens to undo's places while nothing watches.
  state.put_back.add(desktop / "a.txt");
  EXPECT_TRUE(state.put_back.take().empty());

  os.set_desktop(std::nullopt);
  DesktopWatch other(os, state.put_back);
  EXPECT_EQ(other.open().error(), (Failure{Kind::kNoDesktop}));
}

// Names come from the system's events, but only a name of one entry directly
// on the Desktop is ever joined to it.
TEST(OrganizeNamedFiles, NamesThatReachElsewhereAreLeftAlone) {
  const fs::path desktop = "/home/user/Desktop";
  MemoryPlatform os(desktop);
  ASSERT_TRUE(os.add_file("/home/user/secret.txt", "S"));
  ASSERT_TRUE(os.add_file(desktop / "sub/inner.txt", "I"));
  ASSERT_TRUE(os.add_file(desktop / "ok.txt", "OK"));
  state::AppState state;
  auto organised =
      organize_arrivals(os, state, {"◇", {}}, *open_desktop(os),
                        {"../secret.txt", "sub/inner.txt", "", ".", "..", "ok.txt", "gone.txt"});
  ASSERT_TRUE(organised);
  EXPECT_EQ(organised->moved, 1u);
  EXPECT_TRUE(organised->failures.empty());
  EXPECT_EQ(os.snapshot("/home/user"), (std::map<std::string, std::string>{
                                           {"secret.txt", "file:S"},
                                           {"Desktop", "dir"},
                                           {"Desktop/sub", "dir"},
                                           {"Desktop/sub/inner.txt", "file:I"},
                                           {"Desktop/◇TXT", "dir"},
                                           {"Desktop/◇TXT/ok.txt", "file:OK"},
                                           {".local", "dir"},
                                           {".local/share", "dir"},
                                           {".local/share/Trash", "dir"},
                                           {".local/share/Trash/files", "dir"},
                                       }));
}

}  // namespace
}  // namespace tidex_lib::auto_organize
