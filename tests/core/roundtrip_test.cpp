// Random Desktops go through a moving command and back through undo: the
// tree must come back as it was, a failed run must keep every file, and no
// file may ever be replaced.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::FaultPlatform;
using tidex_test::kIoError;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<CategoryRule> kRules = {
    {"WebProject", {"html", "css"}}, {"PythonProject", {"py"}}, {"Memo", {"txt"}}};

// Builds one random Desktop from a seed.
class RandomDesktop {
 public:
  RandomDesktop(const TempHome& home, unsigned seed, const std::string& today_name)
      : home_(home), random_(seed), today_name_(today_name) {}

  void build() {
    const int entries = pick(0, 14);
    for (int i = 0; i < entries; ++i) {
      switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
          loose_file(file_name());
          break;
        case 3:
          project_folder();
          break;
        case 4:
          link_to_file();
          break;
        case 5:
          link_to_folder();
          break;
        case 6:
          existing_target_with_taken_name();
          break;
        case 7:
          if (no_links_) {
            loose_file(file_name());
            break;
          }
          fs::create_symlink(home_.home() / ("missing" + std::to_string(i)),
                             home_.desktop() / ("dangling" + std::to_string(i) + ".txt"));
          break;
        default:
          loose_file(file_name());
      }
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  template <class T>
  const T& one_of(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
  }

  // No name equals a target folder's: a file named like the folder it
  // causes to be created cannot go back under its name (a test of its own).
  std::string file_name() {
    static const std::vector<std::string> bases = {
        "a", "A", "report", "Report", "photo (1)", ".hidden", "x.tar", "bad\xFF", "メモ"};
    static const std::vector<std::string> extensions = {".pdf", ".PDF", ".Pdf", ".txt",  ".TXT",
                                                        "",     ".lnk", ".ß",   ".\xFE", "."};
    return one_of(bases) + one_of(extensions);
  }

  // Unique contents let the checks tell every file apart. `relative` is
  // below the Desktop.
  void loose_file(const std::string& relative) {
    const fs::path path = home_.at(relative);
    if (tidex_test::entry_exists(path)) {
      return;
    }
    home_.file(relative, "content " + std::to_string(++files_));
    if (pick(0, 3) == 0) {
      tidex_test::set_modified(path, std::chrono::system_clock::now() - 72h);
    }
  }

  void project_folder() {
    static const std::vector<std::string> names = {
        "site", "Site", "tool", "proj\xFF", "◇Web", "notes", "新しいフォルダー"};
    const std::string folder = one_of(names);
    if (tidex_test::entry_exists(home_.at(folder))) {
      return;
    }
    home_.folder(folder);
    static const std::vector<std::string> inner = {"index.html", "main.py", "a.txt", "README",
                                                   "deep/x.py"};
    for (int i = pick(0, 3); i > 0; --i) {
      loose_file(folder + "/" + one_of(inner));
    }
  }

  // Where no links can be made, loose files take their place.
  void link_to_file() {
    if (no_links_) {
      loose_file(file_name());
      return;
    }
    const fs::path target = home_.home() / ("target" + std::to_string(++links_) + ".txt");
    std::ofstream(target) << "link target " << links_;
    fs::create_symlink(target, home_.desktop() / ("link" + std::to_string(links_) + ".txt"));
  }

  void link_to_folder() {
    if (no_links_) {
      loose_file(file_name());
      return;
    }
    const fs::path target = home_.home() / ("folder" + std::to_string(++links_));
    fs::create_directories(target);
    std::ofstream(target / "inside.py") << "inside " << links_;
    fs::create_directory_symlink(target, home_.desktop() / ("dirlink" + std::to_string(links_)));
  }

  // A target folder that already exists and holds the name of an entry on
  // the Desktop that a mover will bring there.
  void existing_target_with_taken_name() {
    if (pick(0, 2) == 0) {
      static const std::vector<std::string> folders = {"site", "tool", "notes"};
      const std::string name = one_of(folders);
      const std::string category = pick(0, 1) == 0 ? "◇NoCategories" : "◇WebProject";
      home_.folder(category + "/" + name);
      home_.folder(name);
      if (pick(0, 1) == 0) {
        loose_file(name + "/index.html");
      }
      return;
    }
    const std::string name = file_name();
    const std::string folder =
        pick(0, 2) == 0 ? today_name_
                        : extension_folder_name("◇", lowered_extension(native_name(name)));
    const fs::path path = home_.at(folder);
    if (tidex_test::entry_exists(path) && !fs::is_directory(path)) {
      return;
    }
    home_.folder(folder);
    loose_file(folder + "/" + name);
    loose_file(name);
  }

  const TempHome& home_;
  std::mt19937 random_;
  std::string today_name_;
  bool no_links_ = tidex_test::links_unavailable().has_value();
  int files_ = 0;
  int links_ = 0;
};

// Every regular file's contents and every link's target, as a multiset.
std::multiset<std::string> contents(const std::map<std::string, std::string>& tree) {
  std::multiset<std::string> all;
  for (const auto& [path, value] : tree) {
    if (value != "dir") {
      all.insert(value);
    }
  }
  return all;
}

TEST(RoundTrip, RandomDesktopsComeBackAfterUndo) {
  constexpr unsigned kTrees = 400;
  int moved_runs = 0;
  int failed_runs = 0;
  for (unsigned seed = 1; seed <= kTrees; ++seed) {
    TempHome home;
    TestSystemPlatform os;
    FaultPlatform faulty(os);
    state::AppState state;
    const std::string today_name = "▶" + date_tag(os.local_date(os.now())) + "-" + "work";
    RandomDesktop(home, seed, today_name).build();
    const auto before = tidex_test::snapshot(home.home());

    std::mt19937 chooser(seed * 7919u);
    if (chooser() % 5 == 0) {
      faulty.fail({FaultPlatform::Call::kRename, static_cast<int>(chooser() % 4) + 1},
                  platform::OsError(kIoError.code));
    }
    Result<std::uint64_t> run;
    switch (chooser() % 3) {
      case 0:
        run = organize_files(faulty, state, "◇", {});
        break;
      case 1:
        run = organize_today_files(faulty, state, "▶", "work", {});
        break;
      default:
        run = classify_folders(faulty, state, "◇", {}, kRules);
    }
    const auto after = tidex_test::snapshot(home.home());
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Nothing is ever replaced or lost, whatever happened.
    ASSERT_EQ(contents(before), contents(after));

    // A run that failed part-way recorded what it moved: undo puts that
    // back as it does a whole run's.
    const std::vector<state::BatchSummary> batches = state.history.batches();
    const std::uint64_t recorded = batches.empty() ? 0 : batches.back().moves;
    EXPECT_LE(batches.size(), 1u);
    if (!run) {
      ++failed_runs;
    } else {
      EXPECT_EQ(recorded, *run);
    }
    if (recorded == 0) {
      EXPECT_EQ(state.history.size(), 0u);
      continue;
    }
    ++moved_runs;
    auto undone = undo_last_operation(os, state);
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ(*undone, recorded);
    const auto restored = tidex_test::snapshot(home.home());
    for (const auto& [path, value] : restored) {
      const auto found = before.find(path);
      if (found == before.end()) {
        // Only the folders the run created may be new, and they are empty.
        EXPECT_EQ(value, "dir") << path;
        EXPECT_TRUE(path.starts_with("Desktop/") && path.find('/', 8) == std::string::npos) << path;
      } else {
        EXPECT_EQ(value, found->second) << path;
      }
    }
    for (const auto& [path, value] : before) {
      EXPECT_TRUE(restored.contains(path)) << path;
    }
  }
  // The seeds must exercise both outcomes.
  EXPECT_GT(moved_runs, 100);
  EXPECT_GT(failed_runs, 10);
}

}  // namespace
}  // namespace tidex_lib::commands
