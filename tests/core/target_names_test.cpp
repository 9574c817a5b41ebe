// Target folders are single names directly on the Desktop: a prefix, today
// folder or category name that would reach outside it fails before anything
// moves, and the previews refuse what the runs refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using namespace std::string_literals;

using Kind = CommandError::Kind;

// A preview as the number of items it lists.
template <class Items>
Result<std::size_t> listed(const Result<Items>& items) {
  // The error goes on unchanged, with its kind, code and path, so a case can hold it against the
  // error of the run.
  if (!items) {
    return std::unexpected(items.error());
  }
  // The item types of the two previews differ, so the count is what lets one Preview signature
  // serve both; it shows up in the message when a preview wrongly succeeds.
  return items->size();
}

// The preview of organising with `prefix`, and of classifying with
// `prefix` and `rules`: what the cases below run beside the commands.
Result<std::size_t> organization_preview(TestSystemPlatform& os, const std::string& prefix) {
  return listed(get_organization_preview(os, prefix, {}));
}
Result<std::size_t> classification_preview(TestSystemPlatform& os, const std::string& prefix,
                                           const std::vector<CategoryRule>& rules) {
  return listed(get_classification_preview(os, prefix, {}, rules));
}

// Each case gets a fresh home: build fills it, a snapshot is taken, then the preview (if there is
// one) and the run must both fail with the same error, and a last snapshot must equal the first.
TEST(TargetNames, ANameReachingOutsideTheDesktopFailsBeforeAnythingMoves) {
  using Run =
      std::function<Result<std::uint64_t>(TestSystemPlatform&, state::AppState&, const TempHome&)>;
  using Preview = std::function<Result<std::size_t>(TestSystemPlatform&, const TempHome&)>;
  // The functions take the TempHome because the absolute prefixes contain its path, which is known
  // only once the case's home exists.
  struct Case {
    std::string what;
    std::function<void(const TempHome&)> build;
    Run run;
    // An empty std::function tests false, which is how the today cases skip the preview checks.
    Preview preview = nullptr;  // the command's preview, for those that have one
  };
  // One file with an extension gives organising a target to build: prefix "../" and a.txt would
  // make "../TXT", a folder beside the Desktop.
  const auto loose_file = [](const TempHome& h) { h.file("a.txt"); };
  // The folders differ in the extension they hold, so a rule for html alone matches site and not
  // tool, while {"html", "py"} matches both.
  const auto two_projects = [](const TempHome& h) {
    h.file("site/index.html");
    h.file("tool/main.py");
  };
  const std::vector<Case> cases = {
      {"organise prefix ../", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "../", {}); },
       [](auto& os, auto&) { return organization_preview(os, "../"); }},
      {"organise prefix ../esc", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "../esc", {}); },
       [](auto& os, auto&) { return organization_preview(os, "../esc"); }},
      {"organise prefix a/", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "a/", {}); },
       [](auto& os, auto&) { return organization_preview(os, "a/"); }},
      {"organise prefix absolute", loose_file,
       [](auto& os, auto& state, const TempHome& h) {
         // Appending an absolute path to another with the filesystem library replaces the left
         // side, so this prefix would put the folder in HOME, next to the Desktop and not in it.
         return organize_files(os, state, tidex_test::text_of(h.home() / "out-"), {});
       },
       [](auto& os, const TempHome& h) {
         return organization_preview(os, tidex_test::text_of(h.home() / "out-"));
       }},
      {"organise prefix with NUL", loose_file,
       [](auto& os, auto& state, auto&) { return organize_files(os, state, "◇\0"s, {}); },
       [](auto& os, auto&) { return organization_preview(os, "◇\0"s); }},
      {"today prefix ../esc", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "../esc", "会議", {});
       }},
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
         // The platform's own separator is tried here and a plain slash in the next case; the two
         // differ where the platform does not use '/'.
         return organize_today_files(os, state, "▶", std::string("a") + platform::kSeparator + "b",
                                     {});
       }},
      {"today name with a slash", loose_file,
       [](auto& os, auto& state, auto&) {
         return organize_today_files(os, state, "▶", "a/b", {});
       }},
      {"today name with NUL", loose_file,
       [](auto& os, auto& state, auto&) {
         // The s suffix keeps the three characters. As a plain literal the text would end at the
         // NUL and become "a", a valid name.
         return organize_today_files(os, state, "▶", "a\0b"s, {});
       }},
      {"category ..", two_projects,
       [](auto& os, auto& state, auto&) {
         // Prefix and category are harmless apart but join to "..", the Desktop's parent, so the
         // check has to look at the joined name.
         return classify_folders(os, state, ".", {}, {{".", {"html", "py"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, ".", {{".", {"html", "py"}}});
       }},
      {"category .", two_projects,
       [](auto& os, auto& state, auto&) {
         // With an empty category the prefix stands alone as ".", which is the Desktop itself and
         // no new folder.
         return classify_folders(os, state, ".", {}, {{"", {"html", "py"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, ".", {{"", {"html", "py"}}});
       }},
      {"category prefix ../esc", two_projects,
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, "../esc", {}, {{"Web", {"html"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, "../esc", {{"Web", {"html"}}});
       }},
      {"category name with a slash", two_projects,
       [](auto& os, auto& state, auto&) {
         // A trailing slash is enough to be refused, although "◇Web/" would still lie inside the
         // Desktop: the target must be a single name.
         return classify_folders(os, state, "◇", {}, {{"Web/", {"html"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, "◇", {{"Web/", {"html"}}});
       }},
      // The folder listed first goes to a sound category, the second not.
      {"second category with a slash",
       [](const TempHome& h) {
         h.folder("one");
         h.folder("two");
         auto listed = fs::directory_iterator(h.desktop());
         // The listing order is up to the file system, so it is read here and the contents follow
         // it. If "two" comes first, it gets index.html and "one" gets main.py. A run that checked
         // names while moving would then have moved "two" before meeting "/Py".
         const fs::path first = listed->path();
         // The unnamed stream creates an empty file and closes it at once; the extension is what
         // the rules match.
         std::ofstream(first / "index.html");
         std::ofstream(h.desktop() / (first.filename() == "one" ? "two" : "one") / "main.py");
       },
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, "◇", {}, {{"Web", {"html"}}, {"/Py", {"py"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, "◇", {{"Web", {"html"}}, {"/Py", {"py"}}});
       }},
      {"category prefix with NUL", two_projects,
       [](auto& os, auto& state, auto&) {
         return classify_folders(os, state, "◇\0"s, {}, {{"Web", {"html", "py"}}});
       },
       [](auto& os, auto&) {
         return classification_preview(os, "◇\0"s, {{"Web", {"html", "py"}}});
       }},
  };
  // Kind and code are compared here; the path varies with the case and is compared between preview
  // and run further down.
  const tidex_test::Failure refused{Kind::kInvalidName, tidex_test::kInvalidName.code};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    c.build(home);
    // The snapshot covers the whole of HOME, since "../" and absolute targets would appear outside
    // the Desktop. It precedes the preview too, so a preview that changed something would also
    // show.
    const auto before = tidex_test::snapshot(home.home());
    std::optional<CommandError> previewed;
    if (c.preview) {
      auto preview = c.preview(os, home);
      // The message is evaluated only when the assertion fails, which is when there is a value to
      // read. A failed ASSERT also leaves the test, so error() below is not called on a success.
      ASSERT_FALSE(preview) << "the preview lists " << *preview << " items";
      EXPECT_EQ(preview.error(), refused);
      previewed = preview.error();
    }
    auto result = c.run(os, state, home);
    ASSERT_FALSE(result) << "moved " << *result;
    EXPECT_EQ(result.error(), refused);
    if (previewed) {
      EXPECT_EQ(result.error().path, previewed->path) << "preview and run refuse one name";
    }
    // Nothing moved, no folder appeared anywhere in HOME, nothing recorded.
    EXPECT_EQ(tidex_test::snapshot(home.home()), before);
    EXPECT_EQ(state.history.size(), 0u);
  }
}

// Prefixes that merely look odd (empty, dots, spaces) make names on the
// Desktop: each preview lists the folders its run then makes, and the run
// moves what the preview listed.
TEST(TargetNames, PreviewsListTheFoldersTheRunsMake) {
  // Gives the names that are on the Desktop now and were not in the earlier listing. Files that
  // moved away play no part, and the set can be compared directly with the previewed targets.
  const auto new_folders = [](const TempHome& home, const std::vector<std::string>& before) {
    std::set<std::string> made;
    for (const std::string& name : tidex_test::names_in(home.desktop())) {
      if (std::find(before.begin(), before.end(), name) == before.end()) {
        made.insert(name);
      }
    }
    return made;
  };
  // The loop variable is a std::string so that the literals can be joined with + in the trace.
  // Prefix ".." is fine here because the extension follows it: a.txt goes to "..TXT".
  for (const std::string prefix : {"", ".", "..", " ", "◇"}) {
    SCOPED_TRACE("organise prefix \"" + prefix + "\"");
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    for (const char* name : {"a.txt", "b.PDF", "README"}) {
      home.file(name);
    }
    const auto before = tidex_test::names_in(home.desktop());
    auto preview = get_organization_preview(os, prefix, {});
    ASSERT_TRUE(preview) << preview.error();
    std::set<std::string> targets;
    for (const OrganizationPreviewItem& item : *preview) {
      targets.insert(item.target_dir);
    }
    auto moved = organize_files(os, state, prefix, {});
    ASSERT_TRUE(moved) << moved.error();
    // Equal counts rule out a file that moved without being listed; the loop below then finds each
    // listed file under its target.
    EXPECT_EQ(*moved, preview->size());
    EXPECT_EQ(new_folders(home, before), targets);
    for (const OrganizationPreviewItem& item : *preview) {
      EXPECT_TRUE(tidex_test::entry_exists(home.at(item.target_dir + "/" + item.filename)));
    }
  }
  // The category ".." is sound only behind a prefix: "." makes "..." and "◇" makes "◇..". An empty
  // prefix would leave "..", the parent folder.
  const std::vector<CategoryRule> rules = {{"Web", {"html"}}, {"..", {"py"}}};
  for (const std::string prefix : {".", " ", "◇"}) {
    SCOPED_TRACE("classify prefix \"" + prefix + "\"");
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    home.file("site/index.html");
    home.file("tool/main.py");
    // This folder matches neither rule, so it brings in a third category beside those of site and
    // tool.
    home.folder("empty");
    const auto before = tidex_test::names_in(home.desktop());
    auto preview = get_classification_preview(os, prefix, {}, rules);
    ASSERT_TRUE(preview) << preview.error();
    std::set<std::string> categories;
    for (const ClassificationPreviewItem& item : *preview) {
      categories.insert(item.category);
    }
    // Three folders in three different categories, so none of the set comparisons below passes by
    // two targets falling together.
    EXPECT_EQ(categories.size(), 3u);
    auto moved = classify_folders(os, state, prefix, {}, rules);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, preview->size());
    EXPECT_EQ(new_folders(home, before), categories);
    for (const ClassificationPreviewItem& item : *preview) {
      EXPECT_TRUE(tidex_test::entry_exists(home.at(item.category + "/" + item.folder_name)));
    }
  }
}

// Names that merely look odd stay names on the Desktop.
TEST(TargetNames, DotsAndSpacesInsideANameAreFine) {
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  home.file("a.txt");
  home.file("site/index.html");
  // Prefix " . " and category "." join to " . .", spaces kept. The count is 1 because a.txt is a
  // loose file, which classifying leaves for the next step.
  EXPECT_EQ(*classify_folders(os, state, " . ", {}, {{".", {"html"}}}), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.at(" . ./site/index.html")));
  // The folder made by classifying is on the Desktop by now and is not counted: a.txt alone moves.
  EXPECT_EQ(*organize_files(os, state, "..", {}), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.at("..TXT/a.txt")));
}

}  // namespace
}  // namespace tidex_lib::commands
