// Gathering today's files into the dated folder.
#include "core/commands/organize/today.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::entry_exists;
using tidex_test::failed;
using tidex_test::FaultPlatform;
using tidex_test::names_in;
using tidex_test::read_file;
using tidex_test::set_modified;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = CommandError::Kind;
using Call = FaultPlatform::Call;

// Runs the gathering of today's files on a temporary Desktop and checks what moved, what stayed
// and what was recorded. Most tests place files, call organize_today_files with a prefix and a
// name, then compare the dated folder with the Desktop. The same AppState goes to
// undo_last_operation, so a batch must have been recorded in its history before an undo can return
// it. For failures, a FaultPlatform wraps the real platform and breaks one chosen call.
TEST(DateTag, TwoDigitsEach) {
  struct Case {
    platform::LocalDate date;
    std::string tag;
  };
  // The year keeps its last two digits, zeros included: 2000 gives "00", so the tag is "001010"
  // and still sorts and reads as six digits.
  const std::vector<Case> cases = {
      {{2024, 3, 5}, "240305"},
      {{2099, 12, 31}, "991231"},
      {{2031, 1, 9}, "310109"},
      {{2000, 10, 10}, "001010"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_tag(c.date), c.tag);
  }
}

// The today folder's name for the fixture's clock.
std::string today_folder(platform::Platform& os, const std::string& prefix,
                         const std::string& name) {
  // On 5 March 2024, "▶" and "a" give "▶240305-a"; an empty name keeps the hyphen, "▶240305-". The
  // clock is read at each call, so two calls agree only within one local day.
  return prefix + date_tag(os.local_date(os.now())) + "-" + name;
}

// Built anew for each test, so the history starts empty; the checks on its size rely on that.
class Today : public ::testing::Test {
 protected:
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
};

TEST_F(Today, MovesFilesModifiedSinceLocalMidnight) {
  // Read once, so both sides of the boundary come from the same instant: one second earlier stays,
  // midnight itself is moved.
  const auto midnight = os.start_of_local_day(os.now());
  set_modified(home.file("yesterday.txt"), midnight - 1s);
  set_modified(home.file("midnight.txt"), midnight);
  home.file("now.txt");
  // There is no upper bound: a time two days ahead still counts as today.
  set_modified(home.file("future.txt"), os.now() + 48h);
  // Just created, so its time would qualify; it stays because of its extension, even in capitals.
  home.file("shortcut.LNK");
  const fs::path excluded = home.file("excluded.txt");
  // Only files directly on the Desktop are gathered; a folder stays whole, however new its
  // contents.
  home.file("project/inner.txt");

  auto moved = organize_today_files(os, state, "▶", "会議", {tidex_test::text_of(excluded)});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, 3u);
  const fs::path folder = home.at(today_folder(os, "▶", "会議"));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"future.txt", "midnight.txt", "now.txt"}));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "yesterday.txt"));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "shortcut.LNK"));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "project/inner.txt"));

  EXPECT_EQ(*undo_last_operation(os, state), 3u);
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "now.txt"));
  EXPECT_TRUE(names_in(folder).empty());  // the folder stays
}

TEST_F(Today, CreatesTheFolderEvenWithNothingToMove) {
  set_modified(home.file("old.txt"), os.start_of_local_day(os.now()) - 24h);
  EXPECT_EQ(*organize_today_files(os, state, "▶", "", {}), 0u);
  EXPECT_TRUE(names_in(home.at(today_folder(os, "▶", ""))).empty());
  EXPECT_TRUE(tidex_test::entry_exists(home.at(today_folder(os, "▶", ""))));
  // A run that moved nothing records no batch, so the next undo is not spent on it.
  EXPECT_EQ(state.history.size(), 0u);
}

TEST_F(Today, ACollisionKeepsTheExtensionAsWritten) {
  const auto fixed = os.now();
  // A frozen clock makes the time in the collision name predictable.
  os.set_clock([fixed] { return fixed; });
  const std::string name = today_folder(os, "▶", "a");
  home.file(name + "/Memo.TXT", "old");
  home.file("Memo.TXT", "new");

  ASSERT_EQ(*organize_today_files(os, state, "▶", "a", {}), 1u);
  // The suffix is the clock in whole milliseconds since the epoch: at 1700000000123 the newcomer
  // becomes "Memo_1700000000123.TXT".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(fixed.time_since_epoch()).count();
  EXPECT_EQ(read_file(home.at(name + "/Memo_" + std::to_string(millis) + ".TXT")), "new");
  // The second run reuses the folder; files already there stay.
  home.file("other.txt");
  ASSERT_EQ(*organize_today_files(os, state, "▶", "a", {}), 1u);
  EXPECT_EQ(names_in(home.at(name)).size(), 3u);
}

TEST_F(Today, FailuresBeforeAnyMove) {
  home.file("a.txt");
  // A folder name holding a separator is no single name on the Desktop.
  const std::string refused = today_folder(os, "▶", "no/such");
  EXPECT_EQ(organize_today_files(os, state, "▶", "no/such", {}).error(),
            failed(Kind::kInvalidName, tidex_test::kInvalidName, tidex_test::name_path(refused)));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "a.txt"));
  // A folder that cannot be created.
  FaultPlatform full(os);
  full.fail({Call::kOpenTargetFolder, 0, home.at(today_folder(os, "▶", "z"))},
            platform::OsError(tidex_test::kNoSpace.code));
  EXPECT_EQ(organize_today_files(full, state, "▶", "z", {}).error(),
            failed(Kind::kNoSpace, tidex_test::kNoSpace, home.at(today_folder(os, "▶", "z"))));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "a.txt"));

  FaultPlatform failing(os);
  failing.fail({Call::kNext, 1, home.desktop()}, platform::OsError(tidex_test::kIoError.code));
  EXPECT_EQ(organize_today_files(failing, state, "▶", "x", {}).error(),
            failed(Kind::kSystem, tidex_test::kIoError, home.desktop()));
  // The listing must succeed before the folder is made, so a failed one leaves no empty folder.
  EXPECT_FALSE(tidex_test::entry_exists(home.at(today_folder(os, "▶", "x"))));

  FaultPlatform breaking(os);
  // With a.txt still on the Desktop, three files qualify. The second rename fails and ends the
  // run, leaving one file moved; which one depends on the listing, so only the count is checked.
  for (const char* name : {"b.txt", "c.txt"}) {
    home.file(name);
  }
  breaking.fail({Call::kRename, 2}, platform::OsError(tidex_test::kCrossDevice.code));
  EXPECT_EQ(organize_today_files(breaking, state, "▶", "y", {}).error(),
            failed(Kind::kSystem, tidex_test::kCrossDevice));
  EXPECT_EQ(names_in(home.at(today_folder(os, "▶", "y"))).size(), 1u);
  // The one move made is recorded: undo takes it back.
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_TRUE(names_in(home.at(today_folder(os, "▶", "y"))).empty());
}

}  // namespace
}  // namespace tidex_lib::commands
