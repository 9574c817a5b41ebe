// The moving and deleting commands under a watch that asks them to stop:
// on a Desktop in memory, a stop requested before each entry in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_context.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/undo.hpp"
#include "support/memory_platform.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::MemoryPlatform;
using Snapshot = std::map<std::string, std::string>;
namespace fs = std::filesystem;

const fs::path kDesktop = "/home/user/Desktop";

// Answers "stop" from its `stop_at`-th question on (counted from 0; never
// without one) and keeps every progress report.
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

// The progress of one run: one total throughout, done never back and never
// past it, and the last report at `last_done`.
void expect_progress(const Watch& watch, std::uint64_t total, std::uint64_t last_done) {
  ASSERT_FALSE(watch.reports.empty());
  std::uint64_t done = 0;
  for (const auto& [reported_done, reported_total] : watch.reports) {
    EXPECT_EQ(reported_total, total);
    EXPECT_GE(reported_done, done);
    EXPECT_LE(reported_done, reported_total);
    done = reported_done;
  }
  EXPECT_EQ(watch.reports.back().first, last_done);
}

// Each file's content, by where it is: the contents are unique, so a file
// lost or doubled shows.
std::map<std::string, std::string> files_of(const Snapshot& snapshot) {
  std::map<std::string, std::string> by_content;
  for (const auto& [path, value] : snapshot) {
    if (value.starts_with("file:")) {
      EXPECT_TRUE(by_content.emplace(value, path).second) << "twice: " << value;
    }
  }
  return by_content;
}

// Fills a Desktop with loose files of a few kinds and two project folders.
void plant(MemoryPlatform& os) {
  for (const char* name : {"a.txt", "b.pdf", "c.txt", "d", "e.md", "f.PDF"}) {
    ASSERT_TRUE(os.add_file(kDesktop / name, std::string("content of ") + name));
  }
  ASSERT_TRUE(os.add_file(kDesktop / "site/index.html", "html"));
  ASSERT_TRUE(os.add_file(kDesktop / "notes/todo.txt", "todo"));
}

// The planted Desktop lists 8 entries: the 6 files, then the 2 folders.
constexpr int kPlantedEntries = 8;

struct MovingCommand {
  const char* name;
  std::uint64_t total;  // what the run acts on: its progress's total
  int first;            // the listing position of the first of them; the rest follow it
  std::function<Result<std::uint64_t>(MemoryPlatform&, state::AppState&, RunContext&)> run;
};

const std::vector<CategoryRule> kRules = {{"Web", {"html"}}, {"Memo", {"txt"}}};

std::vector<MovingCommand> moving_commands() {
  return {
      {"organize_files", 6, 0,
       [](MemoryPlatform& os, state::AppState& state, RunContext& run) {
         return organize_files(os, state, "◇", {}, run);
       }},
      {"organize_today_files", 6, 0,
       [](MemoryPlatform& os, state::AppState& state, RunContext& run) {
         return organize_today_files(os, state, "", "today", {}, run);
       }},
      {"classify_folders", 2, 6,
       [](MemoryPlatform& os, state::AppState& state, RunContext& run) {
         return classify_folders(os, state, "◆", {}, kRules, run);
       }},
  };
}

TEST(StoppedRun, MovesStopBetweenEntriesAndTheirBatchUndoesExactly) {
  for (const MovingCommand& command : moving_commands()) {
    for (int stop_at = 0; stop_at <= kPlantedEntries + 1; ++stop_at) {
      SCOPED_TRACE(std::string(command.name) + " stopped before entry " + std::to_string(stop_at));
      MemoryPlatform os(kDesktop);
      plant(os);
      const Snapshot before = os.snapshot(kDesktop);
      state::AppState state;
      Watch watch(stop_at);

      auto moved = command.run(os, state, watch);
      ASSERT_TRUE(moved) << kind_name(moved.error().kind);
      // The figures count only what the run acts on, not the whole listing.
      const auto acted_on = static_cast<std::uint64_t>(
          std::clamp(stop_at - command.first, 0, static_cast<int>(command.total)));
      expect_progress(watch, command.total, acted_on);

      // Every file is there once, moved or not; what moved is one batch.
      const Snapshot after = os.snapshot(kDesktop);
      const auto files_before = files_of(before);
      const auto files_after = files_of(after);
      ASSERT_EQ(files_after.size(), files_before.size());
      std::uint64_t changed = 0;
      for (const auto& [content, path] : files_before) {
        ASSERT_TRUE(files_after.contains(content)) << content;
        changed += files_after.at(content) != path ? 1 : 0;
      }
      if (*moved == 0) {
        EXPECT_EQ(state.history.size(), 0u);
        EXPECT_EQ(changed, 0u);
        continue;
      }
      ASSERT_EQ(state.history.size(), 1u);
      EXPECT_GT(changed, 0u);
      EXPECT_LE(*moved, static_cast<std::uint64_t>(stop_at));

      auto undone = undo_last_operation(os, state);
      ASSERT_TRUE(undone);
      EXPECT_EQ(*undone, *moved);
      for (const auto& [path, value] : before) {
        EXPECT_EQ(os.snapshot(kDesktop)[path], value) << path;
      }
    }
  }
}

TEST(StoppedRun, AStoppedUndoLeavesTheRestForTheNextUndo) {
  for (int stop_at = 0; stop_at <= 7; ++stop_at) {
    SCOPED_TRACE("undo stopped before move " + std::to_string(stop_at));
    MemoryPlatform os(kDesktop);
    plant(os);
    const Snapshot before = os.snapshot(kDesktop);
    state::AppState state;
    auto moved = organize_files(os, state, "◇", {});
    ASSERT_TRUE(moved);
    ASSERT_EQ(*moved, 6u);

    Watch watch(stop_at);
    auto undone = undo_last_operation(os, state, watch);
    ASSERT_TRUE(undone);
    const auto taken_back = static_cast<std::uint64_t>(std::min(stop_at, 6));
    EXPECT_EQ(*undone, taken_back);
    expect_progress(watch, 6, taken_back);
    EXPECT_EQ(state.history.size(), taken_back < 6 ? 1u : 0u);
    EXPECT_EQ(files_of(os.snapshot(kDesktop)).size(), files_of(before).size());

    if (taken_back < 6) {
      auto rest = undo_last_operation(os, state);
      ASSERT_TRUE(rest);
      EXPECT_EQ(*rest, 6 - taken_back);
    }
    EXPECT_EQ(state.history.size(), 0u);
    // Back exactly as it was, the emptied extension folders aside.
    Snapshot restored = os.snapshot(kDesktop);
    std::erase_if(restored, [](const auto& entry) { return entry.first.starts_with("◇"); });
    EXPECT_EQ(restored, before);
  }
}

TEST(StoppedRun, StoppedDeletionsCountWhatTheyRemoved) {
  struct Case {
    const char* name;
    std::function<Result<std::uint64_t>(MemoryPlatform&, RunContext&)> run;
    std::vector<int> counted;  // the listing positions of what the run deletes
  };
  const Case cases[] = {
      {"delete_duplicate_files",
       [](MemoryPlatform& os, RunContext& run) { return delete_duplicate_files(os, {}, run); },
       {1, 3}},
      {"delete_new_folders",
       [](MemoryPlatform& os, RunContext& run) { return delete_new_folders(os, {}, run); },
       {4, 5}},
  };
  constexpr std::uint64_t kEntries = 8;
  for (const Case& c : cases) {
    for (int stop_at = 0; stop_at <= static_cast<int>(kEntries) + 1; ++stop_at) {
      SCOPED_TRACE(std::string(c.name) + " stopped before entry " + std::to_string(stop_at));
      MemoryPlatform os(kDesktop);
      for (const char* name : {"a.txt", "a のコピー.txt", "b.txt", "b (1).txt"}) {
        ASSERT_TRUE(os.add_file(kDesktop / name, name));
      }
      for (const char* name : {"新しいフォルダー", "新しいフォルダー (2)", "keep"}) {
        ASSERT_TRUE(os.add_folder(kDesktop / name));
      }
      ASSERT_TRUE(os.add_file(kDesktop / "新しいフォルダー (3)/inside", "inside"));
      const Snapshot before = os.snapshot(kDesktop);
      Watch watch(stop_at);

      auto removed = c.run(os, watch);
      ASSERT_TRUE(removed);
      const bool stopped = static_cast<std::uint64_t>(stop_at) < kEntries;
      // The figures count only what the run deletes, not the whole listing.
      const auto deleted_before_stop = static_cast<std::uint64_t>(
          std::count_if(c.counted.begin(), c.counted.end(), [&](int at) { return at < stop_at; }));
      expect_progress(watch, c.counted.size(), deleted_before_stop);
      // The count is what went, and what stays is untouched.
      const Snapshot after = os.snapshot(kDesktop);
      std::uint64_t gone = 0;
      for (const auto& [path, value] : before) {
        if (!after.contains(path)) {
          ++gone;
        } else {
          EXPECT_EQ(after.at(path), value) << path;
        }
      }
      EXPECT_EQ(after.size() + gone, before.size());
      EXPECT_EQ(*removed, gone);
      if (!stopped) {
        EXPECT_EQ(gone, 2u);
      }
    }
  }
}

}  // namespace
}  // namespace tidex_lib::commands
