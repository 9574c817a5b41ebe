// Entries that go away while a command runs (a browser renaming its
// download, a file deleted meanwhile) are passed over, and a run that fails
// part-way keeps what it moved for undo: for organise, today's files and
// classify, the deletions staged by a hook just before the moves.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

namespace fs = std::filesystem;
using tidex_test::FaultPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
using Call = FaultPlatform::Call;
using Kind = CommandError::Kind;

const std::vector<CategoryRule> kRules = {{"Memo", {"txt"}}};

// One moving command over a Desktop of entries named e1 .. eN.
struct Mover {
  const char* what;
  // Makes entry `name` on the Desktop (a file, or a folder for classify).
  std::function<void(const TempHome&, const std::string& name)> make;
  std::function<Result<std::uint64_t>(platform::Platform&, state::AppState&, RunContext&)> run;
};

// A run that notes what a failing command says it recorded.
class NotedRun : public RunContext {
 public:
  bool stop_requested() override { return false; }
  void progress(std::uint64_t, std::uint64_t) override {}
  void recorded_before_failure(std::uint64_t moves) override { recorded.push_back(moves); }
  std::vector<std::uint64_t> recorded;
};

const std::vector<Mover>& movers() {
  static const std::vector<Mover> all = {
      {"organize_files",
       [](const TempHome& h, const std::string& name) { h.file(name + ".txt", name); },
       [](platform::Platform& os, state::AppState& s, RunContext& r) {
         return organize_files(os, s, "◇", {}, r);
       }},
      {"organize_today_files",
       [](const TempHome& h, const std::string& name) { h.file(name + ".txt", name); },
       [](platform::Platform& os, state::AppState& s, RunContext& r) {
         return organize_today_files(os, s, "▶", "work", {}, r);
       }},
      {"classify_folders",
       [](const TempHome& h, const std::string& name) { h.file(name + "/a.txt", name); },
       [](platform::Platform& os, state::AppState& s, RunContext& r) {
         return classify_folders(os, s, "◇", {}, kRules, r);
       }},
  };
  return all;
}

constexpr int kEntries = 12;

// The names directly on the Desktop and below its target folders, that is
// every entry the run could have moved, whatever it is called now.
std::multiset<std::string> every_content(const fs::path& desktop) {
  std::multiset<std::string> contents;
  for (const auto& [path, what] : tidex_test::snapshot(desktop)) {
    if (what.starts_with("file:")) {
      contents.insert(what);
    }
  }
  return contents;
}

// Every third entry is deleted just before the move of the entry before
// it: the run passes over the deleted ones, counts only what it moved, and
// undo puts exactly those back.
TEST(VanishedEntries, AreMissedNotFailed) {
  for (const Mover& mover : movers()) {
    SCOPED_TRACE(mover.what);
    TempHome home;
    TestSystemPlatform os;
    for (int i = 1; i <= kEntries; ++i) {
      mover.make(home, "e" + std::to_string(i));
    }
    FaultPlatform racing(os);
    int deleted = 0;
    racing.before({Call::kRename}, [&](const FaultPlatform::CallInfo& call) {
      // Before every third rename, the entry after the one about to move
      // goes away; which one that is follows the listing's order.
      if (call.count % 3 != 0) {
        return;
      }
      for (const auto& entry : fs::directory_iterator(home.desktop())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("e") && entry.path() != call.path) {
          fs::remove_all(entry.path());
          ++deleted;
          return;
        }
      }
    });
    state::AppState state;
    NotedRun noted;
    auto moved = mover.run(racing, state, noted);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_GT(deleted, 0);
    EXPECT_TRUE(noted.recorded.empty());
    EXPECT_EQ(*moved, static_cast<std::uint64_t>(kEntries - deleted));
    const auto after_run = every_content(home.desktop());
    EXPECT_EQ(after_run.size(), static_cast<std::size_t>(kEntries - deleted));
    ASSERT_EQ(*undo_last_operation(os, state), *moved);
    // Everything that moved is back on the Desktop, nothing else changed.
    EXPECT_EQ(every_content(home.desktop()), after_run);
    std::size_t on_desktop = 0;
    for (const auto& entry : fs::directory_iterator(home.desktop())) {
      on_desktop += entry.path().filename().string().starts_with("e") ? 1 : 0;
    }
    EXPECT_EQ(on_desktop, static_cast<std::size_t>(kEntries - deleted));
  }
}

// A failure that is not a vanished entry (here an I/O error at the fifth
// move) ends the run with that error, after recording the four moves made
// and telling its caller so: undo puts them back.
TEST(VanishedEntries, AFailingRunRecordsWhatItMoved) {
  for (const Mover& mover : movers()) {
    SCOPED_TRACE(mover.what);
    TempHome home;
    TestSystemPlatform os;
    for (int i = 1; i <= kEntries; ++i) {
      mover.make(home, "e" + std::to_string(i));
    }
    const auto before = tidex_test::snapshot(home.desktop());
    FaultPlatform failing(os);
    failing.fail({Call::kRename, 5}, platform::OsError(tidex_test::kIoError.code));
    state::AppState state;
    NotedRun noted;
    auto moved = mover.run(failing, state, noted);
    ASSERT_FALSE(moved);
    // The caller heard of the batch before the error.
    EXPECT_EQ(noted.recorded, std::vector<std::uint64_t>{4});
    EXPECT_EQ(moved.error(), tidex_test::failed(Kind::kSystem, tidex_test::kIoError));
    const std::vector<state::BatchSummary> batches = state.history.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].moves, 4u);
    EXPECT_EQ(*undo_last_operation(os, state), 4u);
    // Back as before, but for the target folder the run made.
    auto restored = tidex_test::snapshot(home.desktop());
    for (auto it = restored.begin(); it != restored.end();) {
      it = before.contains(it->first) ? std::next(it) : restored.erase(it);
    }
    EXPECT_EQ(restored, before);
  }
}

// A target folder deleted while the run goes on (the user tidying up by
// hand) is made again, and the run goes on into the new one.
TEST(VanishedEntries, ATargetFolderDeletedMidRunIsMadeAgain) {
  TempHome home;
  TestSystemPlatform os;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    home.file(name, name);
  }
  FaultPlatform racing(os);
  racing.before({Call::kRename, 2},
                [&](const FaultPlatform::CallInfo&) { fs::remove_all(home.at("◇TXT")); });
  state::AppState state;
  ASSERT_EQ(*organize_files(racing, state, "◇", {}), 3u);
  // The first file went with the folder; the other two are in the new one.
  EXPECT_EQ(tidex_test::names_in(home.at("◇TXT")).size(), 2u);
  EXPECT_EQ(tidex_test::names_in(home.desktop()), std::vector<std::string>{"◇TXT"});
}

// The history's read side: each batch's moves in order, with the name,
// its former folder (the Desktop) and its new path.
TEST(VanishedEntries, TheHistoryReadsBackEachMove) {
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  home.file("b.txt", "new");
  home.file("◇TXT/b.txt", "old");
  home.file("c", "C");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 2u);
  ASSERT_EQ(state.history.batches().size(), 1u);
  auto moves = state.history.moves(0, 0, 10);
  ASSERT_TRUE(moves);
  ASSERT_EQ(moves->size(), 2u);
  for (const state::MoveRecord& move : *moves) {
    EXPECT_EQ(move.former_path.parent_path(), home.desktop());
    EXPECT_TRUE(tidex_test::entry_exists(move.new_path));
    EXPECT_FALSE(tidex_test::entry_exists(move.former_path));
    if (move.former_path.filename() == "b.txt") {
      // The collision's new name is kept beside the old.
      EXPECT_EQ(move.new_path.parent_path(), home.at("◇TXT"));
      EXPECT_NE(move.new_path.filename(), "b.txt");
      EXPECT_EQ(tidex_test::read_file(move.new_path), "new");
    } else {
      EXPECT_EQ(move.new_path, home.at("◇NO_EXTENSION/c"));
    }
  }
  EXPECT_EQ(state.history.moves(0, 1, 10)->size(), 1u);
  EXPECT_EQ(state.history.moves(0, 5, 10)->size(), 0u);
  EXPECT_FALSE(state.history.moves(1, 0, 10));
}

}  // namespace
}  // namespace tidex_lib::commands
