// Undoing batches of moves.
#include "core/commands/undo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/commands/organize/organize.hpp"
#include "core/error_text.hpp"
#include "support/test_support.hpp"
#ifndef _WIN32
#include "support/memory_platform.hpp"
#endif

namespace tidex_lib::commands {
namespace {

using tidex_test::entry_exists;
using tidex_test::failed;
using tidex_test::Failure;
using tidex_test::FaultPlatform;
using tidex_test::names_in;
using tidex_test::read_file;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using Kind = CommandError::Kind;
using Call = FaultPlatform::Call;

class Undo : public ::testing::Test {
 protected:
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
};

TEST_F(Undo, WalksBackNewestFirst) {
  EXPECT_EQ(undo_last_operation(os, state).error(), Failure{Kind::kNothingToUndo});
  home.file("first.txt");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  home.file("second.pdf");
  home.file("third.pdf");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 2u);

  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "second.pdf"));
  EXPECT_FALSE(tidex_test::entry_exists(home.desktop() / "first.txt"));
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "first.txt"));
  EXPECT_EQ(undo_last_operation(os, state).error(), Failure{Kind::kNothingToUndo});
}

// Keeps what an undo tells its caller besides progress.
class PassedOver : public RunContext {
 public:
  bool stop_requested() override { return false; }
  void progress(std::uint64_t, std::uint64_t) override {}
  void passed_over(std::uint64_t count) override { told.push_back(count); }
  std::vector<std::uint64_t> told;
};

TEST_F(Undo, PassesOverEntriesThatAreGoneAndSaysHowMany) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    home.file(name);
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 4u);
  fs::remove(home.at("◇TXT/b.txt"));
  fs::remove(home.at("◇TXT/d.txt"));
  PassedOver run;
  EXPECT_EQ(*undo_last_operation(os, state, run), 2u);
  EXPECT_EQ(run.told, std::vector<std::uint64_t>{2});

  // Nothing gone: nothing told.
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 2u);
  PassedOver none;
  EXPECT_EQ(*undo_last_operation(os, state, none), 2u);
  EXPECT_TRUE(none.told.empty());

#ifndef _WIN32
  // An undo that fails part-way still tells those it passed over first (in
  // memory, where the listing order is the order of arrival).
  tidex_test::MemoryPlatform memory("/home/user/Desktop");
  state::AppState memory_state;
  for (const char* name : {"f.txt", "g.txt", "h.txt"}) {
    memory.add_file(fs::path("/home/user/Desktop") / name, name);
  }
  ASSERT_EQ(*organize_files(memory, memory_state, "◇", {}), 3u);
  ASSERT_TRUE(memory.remove_file("/home/user/Desktop/◇TXT/f.txt"));
  memory.add_file("/home/user/Desktop/h.txt", "in the way");
  PassedOver failing;
  EXPECT_FALSE(undo_last_operation(memory, memory_state, failing));
  EXPECT_EQ(failing.told, std::vector<std::uint64_t>{1});
#endif
}

TEST_F(Undo, AMovedLinkGoesBackEvenWhenItsTargetIsGone) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  std::ofstream(home.home() / "target.txt") << "T";
  fs::create_symlink(home.home() / "target.txt", home.desktop() / "link.txt");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  fs::remove(home.home() / "target.txt");
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_TRUE(fs::is_symlink(home.desktop() / "link.txt"));
}

// Something new stands where an entry must go back: the undo ends there,
// names that obstacle, and keeps what it did not take back as the newest
// batch, above the older ones; once the obstacle is gone, undoing again
// leaves the Desktop as it was before anything moved.
TEST(UndoBlocked, NamesTheObstacleAndKeepsTheRest) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> block;
  };
  const std::vector<Case> cases = {
      {"a file", [](const fs::path& at) { std::ofstream(at) << "new on the desktop"; }},
      {"a folder",
       [](const fs::path& at) {
         fs::create_directory(at);
         std::ofstream(at / "inside.txt") << "kept";
       }},
      {"a dangling link",
       [](const fs::path& at) { fs::create_symlink(at.parent_path() / "nowhere", at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.what == "a dangling link" && tidex_test::links_unavailable()) {
      continue;
    }
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    home.file("older.md", "older");
    ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      home.file(name, name);
    }
    auto before = tidex_test::snapshot(home.home());
    before.erase("Desktop/◇MD");
    before.erase("Desktop/◇MD/older.md");
    before["Desktop/older.md"] = "file:older";
    ASSERT_EQ(*organize_files(os, state, "◇", {}), 3u);

    const fs::path obstacle = home.desktop() / "b.txt";
    c.block(obstacle);
    const auto blocked = tidex_test::snapshot(home.home());
    auto undone = undo_last_operation(os, state);
    ASSERT_FALSE(undone);
    EXPECT_EQ(undone.error(), (Failure{Kind::kAlreadyExists, tidex_test::kFileExists.code,
                                       home.at("◇TXT/b.txt"), obstacle}));
    EXPECT_EQ(undone.error().obstacle, obstacle);
    EXPECT_EQ(error_text(undone.error()),
              tidex_test::text_of(obstacle) + ": " + tidex_test::kFileExists.text);
    // The moves before the blocked one went back (the batch's order is the
    // listing's); the obstacle and the moved b.txt are untouched.
    std::uint64_t back = 0;
    auto expected = blocked;
    for (const std::string name : {"a.txt", "c.txt"}) {
      if (entry_exists(home.desktop() / name)) {
        ++back;
        expected.erase("Desktop/◇TXT/" + name);
        expected["Desktop/" + name] = "file:" + name;
      }
    }
    EXPECT_EQ(tidex_test::snapshot(home.home()), expected);
    EXPECT_EQ(state.history.size(), 2u);

    fs::remove_all(obstacle);
    EXPECT_EQ(*undo_last_operation(os, state), 3 - back);
    EXPECT_EQ(*undo_last_operation(os, state), 1u);
    EXPECT_EQ(undo_last_operation(os, state).error(), Failure{Kind::kNothingToUndo});
    auto emptied = before;
    emptied["Desktop/◇TXT"] = "dir";
    emptied["Desktop/◇MD"] = "dir";
    EXPECT_EQ(tidex_test::snapshot(home.home()), emptied);
  }
}

// Entries go back only into the folder they were taken from: a Desktop
// that was replaced since, by a new folder or by a link to another one,
// receives nothing, and the batch stays for when the Desktop is back.
TEST_F(Undo, RefusesADesktopThatIsNoLongerTheOneRecorded) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& desktop, const fs::path& elsewhere)> replace;
  };
  const std::vector<Case> cases = {
      {"a link to another folder",
       [](const fs::path& desktop, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere, desktop);
       }},
      {"a new folder of the same name",
       [](const fs::path& desktop, const fs::path&) { fs::create_directory(desktop); }},
      {"nothing", [](const fs::path&, const fs::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == std::string("a link to another folder") && tidex_test::links_unavailable()) {
      continue;
    }
    TempHome here;
    TestSystemPlatform system;
    state::AppState kept;
    here.file("notes.txt", "N");
    ASSERT_EQ(*organize_files(system, kept, "◇", {}), 1u);
    const fs::path elsewhere = here.home() / "elsewhere";
    fs::create_directories(elsewhere / "◇TXT");
    const fs::path old_desktop = here.home() / "old-desktop";
    fs::rename(here.desktop(), old_desktop);
    c.replace(here.desktop(), elsewhere);
    const auto before = tidex_test::snapshot(here.home());

    EXPECT_EQ(undo_last_operation(system, kept).error(),
              (Failure{Kind::kDesktopChanged, std::nullopt, here.desktop()}));
    EXPECT_EQ(tidex_test::snapshot(here.home()), before);
    EXPECT_EQ(kept.history.size(), 1u);

    // The Desktop itself back at its place: the undo goes on.
    fs::remove(here.desktop());
    fs::rename(old_desktop, here.desktop());
    EXPECT_EQ(*undo_last_operation(system, kept), 1u);
    EXPECT_EQ(read_file(here.desktop() / "notes.txt"), "N");
  }
}

// A target folder gone since its batch was made took its entries with it:
// the others go back. A link standing at a target's name is never entered.
TEST_F(Undo, TargetFoldersThatAreGoneOrNoLongerRealFolders) {
  for (const char* name : {"a.txt", "b.pdf", "c.txt"}) {
    home.file(name, name);
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 3u);
  fs::remove_all(home.at("◇PDF"));
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_EQ(read_file(home.desktop() / "a.txt"), "a.txt");
  EXPECT_EQ(read_file(home.desktop() / "c.txt"), "c.txt");

  // ◇TXT swapped for a link to a folder that holds entries of the same
  // names: they stay where they are.
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 2u);
  const fs::path foreign = home.home() / "foreign";
  fs::create_directories(foreign);
  std::ofstream(foreign / "a.txt") << "theirs";
  fs::rename(home.at("◇TXT"), home.home() / "moved-away");
  fs::create_directory_symlink(foreign, home.at("◇TXT"));
  EXPECT_EQ(undo_last_operation(os, state).error().kind, Kind::kRefusedTarget);
  EXPECT_EQ(read_file(foreign / "a.txt"), "theirs");
  EXPECT_FALSE(entry_exists(home.desktop() / "a.txt"));
  EXPECT_EQ(state.history.size(), 1u);
}

TEST_F(Undo, AFailedMoveBackIsNotTriedAgain) {
  // The second rename of the undo fails once; the undo ends there with its
  // error, and that entry and the last stay where the batch put them.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    home.file(name, name);
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 3u);
  FaultPlatform faulty(os);
  faulty.fail({Call::kRename, 2}, platform::OsError(tidex_test::kCrossDevice.code));
  EXPECT_EQ(undo_last_operation(faulty, state).error(),
            failed(Kind::kSystem, tidex_test::kCrossDevice));
  EXPECT_EQ(names_in(home.desktop()).size(), 2u);  // the first one back, and ◇TXT
  EXPECT_EQ(names_in(home.at("◇TXT")).size(), 2u);
  // Those two are undone by the next undo; nothing else was lost.
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_EQ(names_in(home.desktop()).size(), 4u);
  EXPECT_TRUE(names_in(home.at("◇TXT")).empty());
}

}  // namespace
}  // namespace tidex_lib::commands
