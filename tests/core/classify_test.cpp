// Classifying project folders by extension rules.
#include "core/commands/classify.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::failed;
using tidex_test::FaultPlatform;
using tidex_test::names_in;
using Kind = CommandError::Kind;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Call = FaultPlatform::Call;

const std::vector<CategoryRule> kDefaultRules = {
    {"WebProject", {"html", "htm", "css", "js", "ts", "jsx", "tsx", "php", "vue", "scss"}},
    {"UnityProject", {"unity", "prefab", "asset"}},
    {"PythonProject", {"py", "ipynb"}},
    {"DesignProject", {"psd", "ai", "xd", "fig", "sketch"}},
    {"DocumentProject", {"docx", "pptx", "pdf", "csv"}},
    {"ProgrammingProject", {"c", "cpp", "h", "hpp", "cs", "java", "go", "rs", "rb"}},
    {"ProjectWorking", {"xlsx", "xls", "png"}},
    {"Memo", {"txt"}},
};

class Classify : public ::testing::Test {
 protected:
  std::map<std::string, std::string> preview(const std::string& prefix,
                                             const std::vector<CategoryRule>& rules,
                                             const std::vector<std::string>& excluded = {}) {
    auto items = get_classification_preview(os, prefix, excluded, rules);
    EXPECT_TRUE(items) << items.error();
    std::map<std::string, std::string> map;
    for (const auto& item : items.value_or(std::vector<ClassificationPreviewItem>{})) {
      map[item.folder_name] = item.category;
    }
    return map;
  }

  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
};

TEST_F(Classify, FirstMatchingRuleWins) {
  home.file("site/index.HTML");
  home.file("site/main.py");
  home.file("shots/photo.png");
  home.file("shots/notes.txt");
  home.folder("empty");
  home.file("nested/deeper/code.py");
  home.file("readme-only/README");
  home.file("loose.html");
  home.folder("◇WebProject");
  home.folder("◇already");

  EXPECT_EQ(preview("◇", kDefaultRules), (std::map<std::string, std::string>{
                                             {"site", "◇WebProject"},
                                             {"shots", "◇ProjectWorking"},
                                             {"empty", "◇NoCategories"},
                                             {"nested", "◇NoCategories"},
                                             {"readme-only", "◇NoCategories"},
                                         }));
  EXPECT_EQ(preview("◇", {})["site"], "◇NoCategories");
  EXPECT_TRUE(preview("", kDefaultRules).empty());  // every name begins with ""
}

TEST_F(Classify, RuleExtensionsCompareWithoutCase) {
  home.file("upper/A.HTML");
  home.file("lower/a.html");
  const std::vector<CategoryRule> rules = {{"Shouting", {"HTML"}}, {"Dotted", {".html"}}};
  EXPECT_EQ(preview("◇", rules),
            (std::map<std::string, std::string>{{"upper", "◇Shouting"}, {"lower", "◇Shouting"}}));
}

TEST_F(Classify, MovesFoldersAndUndoBringsThemBack) {
  home.file("site/index.html", "page");
  home.file("notes/a.txt");
  const fs::path excluded = home.folder("private");
  home.file("private/x.py");

  auto moved = classify_folders(os, state, "◇", {tidex_test::text_of(excluded)}, kDefaultRules);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(tidex_test::read_file(home.at("◇WebProject/site/index.html")), "page");
  EXPECT_EQ(names_in(home.at("◇Memo")), (std::vector<std::string>{"notes"}));
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "private"));

  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_EQ(names_in(home.desktop()),
            (std::vector<std::string>{"notes", "private", "site", "◇Memo", "◇WebProject"}));
}

TEST_F(Classify, MovesFoldersAndLinksAndUndoBringsThemBack) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  home.file("site/index.html", "page");
  home.file("notes/a.txt");
  const fs::path excluded = home.folder("private");
  home.file("private/x.py");
  fs::create_directory_symlink(home.home() / ".config", home.desktop() / "linked");

  auto moved = classify_folders(os, state, "◇", {excluded.string()}, kDefaultRules);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, 3u);
  EXPECT_EQ(tidex_test::read_file(home.at("◇WebProject/site/index.html")), "page");
  EXPECT_TRUE(fs::is_symlink(home.at("◇NoCategories/linked")));
  EXPECT_TRUE(fs::exists(home.desktop() / "private"));

  EXPECT_EQ(*undo_last_operation(os, state), 3u);
  EXPECT_EQ(names_in(home.desktop()),
            (std::vector<std::string>{"linked", "notes", "private", "site", "◇Memo",
                                      "◇NoCategories", "◇WebProject"}));
}

TEST_F(Classify, ATakenNameGetsTheWholeNameAndMilliseconds) {
  os.set_clock([] { return platform::Clock::time_point(1709600000123ms); });
  home.folder("◇WebProject/site.v2");
  home.file("site.v2/index.html");
  ASSERT_EQ(*classify_folders(os, state, "◇", {}, kDefaultRules), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.at("◇WebProject/site.v2_1709600000123/index.html")));
}

TEST_F(Classify, AFileNamedLikeTheCategoryIsNotReplaced) {
  home.file("◇NoCategories", "file");
  home.folder("plain");
  EXPECT_TRUE(tidex_test::refuses(classify_folders(os, state, "◇", {}, kDefaultRules).error(),
                                  home.at("◇NoCategories"), platform::ErrorKind::kTargetNotFolder));
  EXPECT_EQ(tidex_test::read_file(home.at("◇NoCategories")), "file");
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "plain"));
}

TEST_F(Classify, AFolderThatCannotBeListedStopsTheRun) {
  home.folder("a");
  home.folder("b");
  FaultPlatform faulty(os);
  faulty.fail({Call::kList, 0, home.desktop() / "b"},
              platform::OsError(tidex_test::kAccessDenied.code));
  const auto denied = failed(Kind::kPermissionDenied, tidex_test::kAccessDenied, home.at("b"));
  EXPECT_EQ(get_classification_preview(faulty, "◇", {}, kDefaultRules).error(), denied);
  EXPECT_EQ(classify_folders(faulty, state, "◇", {}, kDefaultRules).error(), denied);
  // a, when the listing gave it first, moved and is recorded.
  EXPECT_EQ(state.history.size(), tidex_test::entry_exists(home.at("◇NoCategories/a")) ? 1u : 0u);
}

TEST_F(Classify, FailingAtTheThirdFolderRecordsTheFirstTwo) {
  for (const char* name : {"one", "two", "three", "four"}) {
    home.folder(name);
  }
  FaultPlatform faulty(os);
  faulty.fail({Call::kRename, 3}, platform::OsError(tidex_test::kBusy.code));
  EXPECT_EQ(classify_folders(faulty, state, "◇", {}, kDefaultRules).error(),
            failed(Kind::kSystem, tidex_test::kBusy));
  EXPECT_EQ(names_in(home.at("◇NoCategories")).size(), 2u);
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_TRUE(names_in(home.at("◇NoCategories")).empty());
}

TEST_F(Classify, FolderNamesThatAreNotUtf8) {
  if (auto why = tidex_test::invalid_names_unavailable()) {
    GTEST_SKIP() << *why;
  }
  home.file("proj\xFF/main.py");
  home.file("◇\xFF-prefixed/a.py");  // begins with the prefix as text
  EXPECT_EQ(preview("◇", kDefaultRules),
            (std::map<std::string, std::string>{{"proj\xEF\xBF\xBD", "◇PythonProject"}}));
  ASSERT_EQ(*classify_folders(os, state, "◇", {}, kDefaultRules), 1u);
  EXPECT_TRUE(fs::exists(home.at("◇PythonProject/proj\xFF/main.py")));
}

}  // namespace
}  // namespace tidex_lib::commands
