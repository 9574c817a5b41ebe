// Target folders are single names directly on the Desktop: a prefix, today
// folder or category name that would reach outside it fails before anything
// moves.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::FaultyPlatform;
using tidex_test::TempHome;
namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(TargetNames, ANameReachingOutsideTheDesktopFailsBeforeAnythingMoves) {
  using Run =
      std::function<Result<std::uint64_t>(FaultyPlatform&, state::AppState&, const TempHome&)>;
  struct Case {
    std::string what;
    std::function<void(const TempHome&)> build;
    Run run;
  };
  const auto loose_file = [](const TempHome& h) { h.file("a.txt"); };
  const auto two_projects = [](const TempHome& h) {
    h.file("site/index.html");
    h.file("tool/main.py");
  };
  const std::vector<Case> cases = {
      {"organise prefix ../", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "../", {}); }},
      {"organise prefix absolute", loose_file,
       [](auto& os, auto& state, const TempHome& h) {
         return organize_files(os, state, tidex_test::text_of(h.home() / "out-"), {});
       }},
      {"organise prefix with NUL", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "◇\0"s, {}); }},
      {"today prefix ../", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "../", "会議", {});
       }},
      {"today prefix absolute", loose_file,
       [](auto& os, auto& state, const TempHome& h) {
         return organize_today_files(os, state, tidex_test::text_of(h.home() / "out-"), "会議", {});
       }},
      {"today name with the separator", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "▶", std::string("a") + platform::kSeparator + "b",
                                     {});
       }},
      {"today name with a slash", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "▶", "a/b", {});
       }},
      {"today name with NUL", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "▶", "a\0b"s, {});
       }},
      {"category ..", two_projects,
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, ".", {}, {{".", {"html", "py"}}});
       }},
      {"category .", two_projects,
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, ".", {}, {{"", {"html", "py"}}});
       }},
      // The folder listed first goes to a sound category, the second not.
      {"second category with a slash",
       [](const TempHome& h) {
         h.folder("one");
         h.folder("two");
         auto listed = fs::directory_iterator(h.desktop());
         const fs::path first = listed->path();
         std::ofstream(first / "index.html");
         std::ofstream(h.desktop() / (first.filename() == "one" ? "two" : "one") / "main.py");
       },
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, "◇", {}, {{"Web", {"html"}}, {"/Py", {"py"}}});
       }},
      {"category prefix with NUL", two_projects,
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, "◇\0"s, {}, {{"Web", {"html", "py"}}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    FaultyPlatform os;
    state::AppState state;
    c.build(home);
    const auto before = tidex_test::snapshot(home.home());
    auto result = c.run(os, state, home);
    ASSERT_FALSE(result) << "moved " << *result;
    EXPECT_EQ(result.error(), (tidex_test::Failure{CommandError::Kind::kInvalidName,
                                                   tidex_test::kInvalidName.code}));
    // Nothing moved, no folder appeared anywhere in HOME, nothing recorded.
    EXPECT_EQ(tidex_test::snapshot(home.home()), before);
    EXPECT_EQ(state.history.size(), 0u);
  }
}

// Names that merely look odd stay names on the Desktop.
TEST(TargetNames, DotsAndSpacesInsideANameAreFine) {
  TempHome home;
  FaultyPlatform os;
  state::AppState state;
  home.file("a.txt");
  home.file("site/index.html");
  EXPECT_EQ(*classify_folders(os, state, " . ", {}, {{".", {"html"}}}), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.at(" . ./site/index.html")));
  EXPECT_EQ(*organize_files(os, state, "..", {}), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.at("..TXT/a.txt")));
}

}  // namespace
}  // namespace tidex_lib::commands
