// Undoing batches of moves.
#include "core/commands/undo.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/commands/organize/organize.hpp"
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

TEST_F(Undo, ATakenFormerPlaceEndsTheUndoAndLosesTheRest) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    home.file(name, "moved");
  }
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 3u);
  home.file("b.txt", "new on the desktop");
  auto undone = undo_last_operation(os, state);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), (Failure{Kind::kAlreadyExists, tidex_test::kFileExists.code,
                                     home.at("◇TXT/b.txt"), home.desktop() / "b.txt"}));
  EXPECT_EQ(read_file(home.desktop() / "b.txt"), "new on the desktop");
  EXPECT_EQ(read_file(home.at("◇TXT/b.txt")), "moved");
  // The batch is gone from the history.
  EXPECT_EQ(undo_last_operation(os, state).error(), Failure{Kind::kNothingToUndo});
}

TEST_F(Undo, RecreatesAMissingParentFolder) {
  const fs::path gone = home.home() / "gone-desktop";
  state::MoveBatch batch{{gone / "deep" / "a.txt", home.file("◇TXT/a.txt", "A")}};
  state.history.append(std::move(batch));
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(read_file(gone / "deep" / "a.txt"), "A");

  state.history.append({{home.home() / "blocked" / "b.txt", home.file("◇TXT/b.txt")}});
  FaultPlatform faulty(os);
  faulty.fail({Call::kCreateFolders, 0, home.home() / "blocked"},
              platform::OsError(tidex_test::kAccessDenied.code));
  EXPECT_EQ(undo_last_operation(faulty, state).error(),
            failed(Kind::kPermissionDenied, tidex_test::kAccessDenied, home.home() / "blocked"));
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
