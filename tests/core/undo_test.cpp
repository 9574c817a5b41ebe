// Undoing batches of moves.
#include "core/commands/undo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/commands/organize/organize.hpp"
#include "core/error_text.hpp"
#include "test_support.hpp"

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

TEST_F(Undo, PassesOverEntriesThatAreGone) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    home.file(name);
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 3u);
  fs::remove(home.at("◇TXT/b.txt"));
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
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

TEST_F(Undo, RecreatesAMissingParentFolder) {
  const fs::path gone = home.home() / "gone-desktop";
  state::MoveBatch batch{{gone / "deep" / "a.txt", home.file("◇TXT/a.txt", "A")}};
  state.history.append(std::move(batch));
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(read_file(gone / "deep" / "a.txt"), "A");

  state.history.append({{home.home() / "blocked" / "b.txt", home.file("◇TXT/b.txt", "B")}});
  FaultPlatform faulty(os);
  faulty.fail({Call::kCreateFolders, 0, home.home() / "blocked"},
              platform::OsError(tidex_test::kAccessDenied.code));
  EXPECT_EQ(undo_last_operation(faulty, state).error(),
            failed(Kind::kPermissionDenied, tidex_test::kAccessDenied, home.home() / "blocked"));
  // The move not made stays on the history.
  EXPECT_EQ(state.history.size(), 1u);
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(read_file(home.home() / "blocked" / "b.txt"), "B");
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

TEST_F(Undo, AMissingParentInTheMiddleOfABatch) {
  const fs::path gone = home.home() / "gone";
  state::MoveBatch batch{{home.desktop() / "a.txt", home.file("◇TXT/a.txt", "A")},
                         {gone / "b.txt", home.file("◇TXT/b.txt", "B")},
                         {home.desktop() / "c.txt", home.file("◇TXT/c.txt", "C")}};
  state.history.append(std::move(batch));
  EXPECT_EQ(*undo_last_operation(os, state), 3u);
  EXPECT_EQ(read_file(home.desktop() / "a.txt"), "A");
  EXPECT_EQ(read_file(gone / "b.txt"), "B");
  EXPECT_EQ(read_file(home.desktop() / "c.txt"), "C");
  EXPECT_TRUE(names_in(home.at("◇TXT")).empty());
}

}  // namespace
}  // namespace tidex_lib::commands
