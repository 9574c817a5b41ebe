// A Desktop folder that is missing, or is something else than a folder, is
// no Desktop: every Desktop command fails as such before doing
// anything, while undo still works on its recorded paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

// Every command that works on the Desktop, as its error's kind or "ok".
std::vector<std::string> run_desktop_commands(platform::Platform& os, state::AppState& state) {
  const std::vector<CategoryRule> rules = {{"Web", {"html"}}};
  const auto text = [](const auto& result) {
    return result ? std::string("ok") : std::string(kind_name(result.error().kind));
  };
  return {
      text(get_organization_preview(os, "◇", {})),
      text(organize_files(os, state, "◇", {})),
      text(organize_today_files(os, state, "▶", "会議", {})),
      text(get_classification_preview(os, "◇", {}, rules)),
      text(classify_folders(os, state, "◇", {}, rules)),
      text(delete_duplicate_files(os, {})),
      text(delete_new_folders(os, {})),
  };
}

TEST(NoDesktop, AMissingFolderOrAFileInItsPlace) {
  struct Case {
    std::string what;
    bool needs_links;
    std::function<void(const TempHome&)> build;
  };
  const std::vector<Case> cases = {
      {"missing", false, [](const TempHome& h) { fs::remove(h.desktop()); }},
      {"a file", false,
       [](const TempHome& h) {
         fs::remove(h.desktop());
         std::ofstream(h.desktop()) << "not a folder";
       }},
      {"a link to a file", true,
       [](const TempHome& h) {
         fs::remove(h.desktop());
         std::ofstream(h.home() / "file") << "not a folder";
         fs::create_symlink(h.home() / "file", h.desktop());
       }},
      {"a dangling link", true,
       [](const TempHome& h) {
         fs::remove(h.desktop());
         fs::create_symlink(h.home() / "gone", h.desktop());
       }},
      {"configured, missing", false, [](const TempHome& h) { h.point_desktop_at("デスクトップ"); }},
  };
  const std::optional<std::string> no_links = tidex_test::links_unavailable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_links && no_links) {
      std::printf("[ NOT RUN  ] case \"%s\": %s\n", c.what.c_str(), no_links->c_str());
      continue;
    }
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    c.build(home);
    const auto before = tidex_test::snapshot(home.home());
    EXPECT_EQ(run_desktop_commands(os, state), std::vector<std::string>(7, "no-desktop"));
    EXPECT_EQ(tidex_test::snapshot(home.home()), before);
  }
}

TEST(NoDesktop, ALinkToAFolderIsADesktop) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  fs::remove(home.desktop());
  fs::create_directories(home.home() / "real");
  fs::create_directory_symlink(home.home() / "real", home.desktop());
  EXPECT_EQ(run_desktop_commands(os, state), std::vector<std::string>(7, "ok"));
}

// The Desktop setting points elsewhere after a run: undo needs no Desktop.
TEST(NoDesktop, UndoWorksWithoutADesktop) {
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  home.file("a.txt", "A");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  home.point_desktop_at("gone");
  ASSERT_EQ(get_organization_preview(os, "◇", {}).error().kind, CommandError::Kind::kNoDesktop);

  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(tidex_test::read_file(home.desktop() / "a.txt"), "A");
}

}  // namespace
}  // namespace tidex_lib::commands
