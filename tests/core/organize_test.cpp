// Organising by extension and undoing it, on a temporary Desktop.
#include "core/commands/organize/organize.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/commands/undo.hpp"
#include "support/test_support.hpp"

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
using namespace std::chrono_literals;
using Kind = CommandError::Kind;
using Call = FaultPlatform::Call;

std::map<std::string, std::string> preview_map(const std::vector<OrganizationPreviewItem>& items) {
  std::map<std::string, std::string> map;
  for (const auto& item : items) {
    map[item.filename] = item.target_dir;
  }
  return map;
}

class Organize : public ::testing::Test {
 protected:
  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
};

TEST_F(Organize, PreviewNamesTheExtensionFolders) {
  for (const char* name : {"Photo.JPG", "photo2.jpg", "README", "archive.tar.gz", ".hidden",
                           "Links.lnk", "Site.Url", "name.", "straße.ß"}) {
    home.file(name);
  }
  home.folder("project");
  home.file("project/inner.txt");

  auto preview = get_organization_preview(os, "◇", {});
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview_map(*preview), (std::map<std::string, std::string>{
                                       {"Photo.JPG", "◇JPG"},
                                       {"photo2.jpg", "◇JPG"},
                                       {"README", "◇NO_EXTENSION"},
                                       {"archive.tar.gz", "◇GZ"},
                                       {".hidden", "◇NO_EXTENSION"},
                                       {"name.", "◇NO_EXTENSION"},
                                       {"straße.ß", "◇SS"},
                                   }));
  // The preview changes nothing.
  EXPECT_EQ(names_in(home.desktop()).size(), 10u);

  auto bare = get_organization_preview(os, "", {});
  EXPECT_EQ(preview_map(*bare)["Photo.JPG"], "JPG");
}

TEST_F(Organize, MovesFilesAndRecordsOneBatch) {
  home.file("a.pdf", "A");
  home.file("b.PDF", "B");
  home.file("notes.txt", "N");
  home.file("Links.lnk");
  home.folder("keep");

  auto moved = organize_files(os, state, "◇", {});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, 3u);
  EXPECT_EQ(names_in(home.desktop()),
            (std::vector<std::string>{"Links.lnk", "keep", "◇PDF", "◇TXT"}));
  EXPECT_EQ(names_in(home.at("◇PDF")), (std::vector<std::string>{"a.pdf", "b.PDF"}));
  EXPECT_EQ(state.history.size(), 1u);

  // Nothing left to move: no batch.
  EXPECT_EQ(*organize_files(os, state, "◇", {}), 0u);
  EXPECT_EQ(state.history.size(), 1u);

  EXPECT_EQ(*undo_last_operation(os, state), 3u);
  EXPECT_EQ(read_file(home.desktop() / "b.PDF"), "B");
  // The extension folders stay, emptied.
  EXPECT_TRUE(names_in(home.at("◇PDF")).empty());
  EXPECT_EQ(undo_last_operation(os, state).error(), Failure{Kind::kNothingToUndo});
}

TEST_F(Organize, CollisionsGetTheLowerCasedExtensionAfterTheMilliseconds) {
  os.set_clock([] { return platform::Clock::time_point(1709600000123ms); });
  home.file("◇PDF/report.PDF", "old");
  home.file("◇NO_EXTENSION/README", "old");
  home.file("report.PDF", "new");
  home.file("README", "new");

  ASSERT_EQ(*organize_files(os, state, "◇", {}), 2u);
  EXPECT_EQ(read_file(home.at("◇PDF/report_1709600000123.pdf")), "new");
  EXPECT_EQ(read_file(home.at("◇NO_EXTENSION/README_1709600000123")), "new");
  EXPECT_EQ(read_file(home.at("◇PDF/report.PDF")), "old");

  // Undo brings them back under their Desktop names.
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_EQ(read_file(home.desktop() / "report.PDF"), "new");
  EXPECT_EQ(read_file(home.desktop() / "README"), "new");
}

TEST_F(Organize, CaseVariantsArrivingInOneMillisecondBothMove) {
  if (tidex_test::names_ignore_case()) {
    GTEST_SKIP() << "names that differ only in case are one name here: no two Desktop files "
                    "give one suffixed name";
  }
  // The variants are all taken in the folder, and each gets the same
  // time-suffixed name report_{ms}.pdf unless the clock moves on.
  for (const char* name : {"report.PDF", "report.pdf", "report.Pdf"}) {
    home.file(std::string("◇PDF/") + name, "old");
    home.file(name, name);
  }
  long long ms = 1709600000000;
  int reads = 0;
  os.set_clock([&] {
    if (++reads % 3 == 0)
      ++ms;
    return platform::Clock::time_point(std::chrono::milliseconds(ms));
  });
  FaultPlatform counted(os);
  ASSERT_EQ(*organize_files(counted, state, "◇", {}), 3u);
  EXPECT_EQ(names_in(home.at("◇PDF")).size(), 6u);
  EXPECT_GT(counted.calls(Call::kWait), 0);
}

// Where names ignore case, a file meets its case variant in the target
// folder: it moves under the suffixed name and the variant stays.
TEST_F(Organize, ACaseVariantInTheFolderIsATakenName) {
  os.set_clock([] { return platform::Clock::time_point(1709600000123ms); });
  home.file("◇PDF/report.pdf", "old");
  home.file("Report.PDF", "new");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  if (tidex_test::names_ignore_case()) {
    EXPECT_EQ(names_in(home.at("◇PDF")),
              (std::vector<std::string>{"Report_1709600000123.pdf", "report.pdf"}));
    EXPECT_EQ(read_file(home.at("◇PDF/Report_1709600000123.pdf")), "new");
  } else {
    EXPECT_EQ(names_in(home.at("◇PDF")), (std::vector<std::string>{"Report.PDF", "report.pdf"}));
  }
  EXPECT_EQ(read_file(home.at("◇PDF/report.pdf")), "old");
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(read_file(home.desktop() / "Report.PDF"), "new");
}

TEST_F(Organize, Exclusions) {
  const fs::path secret = home.file("secret.txt");
  home.file("plain.txt");
  const fs::path other = home.file("other.txt");
  ASSERT_EQ(*organize_files(os, state, "◇", {tidex_test::text_of(secret)}), 2u);
  EXPECT_TRUE(tidex_test::entry_exists(secret));
  EXPECT_FALSE(tidex_test::entry_exists(other));

  // The Desktop folder itself in the list excludes everything.
  home.file("more.txt");
  EXPECT_TRUE(get_organization_preview(os, "◇", {tidex_test::text_of(home.desktop())})->empty());
}

TEST_F(Organize, ExclusionsAndLinks) {
  if (auto why = tidex_test::links_unavailable()) {
    GTEST_SKIP() << *why;
  }
  const fs::path secret = home.file("secret.txt");
  home.file("plain.txt");
  fs::create_symlink(home.home() / "outside.txt", home.desktop() / "dangling.txt");
  std::ofstream(home.home() / "target.txt") << "T";
  fs::create_symlink(home.home() / "target.txt", home.desktop() / "link.txt");
  fs::create_directory_symlink(home.home(), home.desktop() / "homelink");

  ASSERT_EQ(*organize_files(os, state, "◇", {secret.string()}), 2u);
  EXPECT_TRUE(fs::exists(secret));
  // The link itself moved; its target stayed.
  EXPECT_TRUE(fs::is_symlink(home.at("◇TXT/link.txt")));
  EXPECT_EQ(read_file(home.home() / "target.txt"), "T");
  // A dangling link is neither a file nor a folder.
  EXPECT_TRUE(fs::is_symlink(home.desktop() / "dangling.txt"));

  // The Desktop folder itself in the list excludes everything.
  home.file("more.txt");
  EXPECT_TRUE(get_organization_preview(os, "◇", {home.desktop().string()})->empty());
}

TEST_F(Organize, NamesThatAreNotUtf8) {
  if (auto why = tidex_test::invalid_names_unavailable()) {
    GTEST_SKIP() << *why;
  }
  home.file("bad\xFF.txt", "raw");
  auto preview = get_organization_preview(os, "◇", {});
  ASSERT_EQ(preview->size(), 1u);
  EXPECT_EQ((*preview)[0].filename, "unknown");
  EXPECT_EQ((*preview)[0].target_dir, "◇TXT");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  EXPECT_EQ(read_file(home.at("◇TXT/bad\xFF.txt")), "raw");
}

TEST_F(Organize, ATimeSuffixKeepsANonUtf8BaseName) {
  if (auto why = tidex_test::invalid_names_unavailable()) {
    GTEST_SKIP() << *why;
  }
  os.set_clock([] { return platform::Clock::time_point(5000ms); });
  home.file("◇TXT/bad\xFF.txt", "old");
  home.file("bad\xFF.txt", "new");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);
  EXPECT_EQ(read_file(home.at("◇TXT/bad\xFF_5000.txt")), "new");
}

// A file stands where a.pdf's folder should be, and is excluded, so that it
// stays whatever the listing gives first: the target is refused, naming it,
// and nothing is replaced or recorded. (Both listing orders without the
// exclusion: organize_order_test.cpp.)
TEST_F(Organize, AFileStandingWhereAFolderShouldBeFailsTheMove) {
  const fs::path file = home.file("◇PDF", "I am a file");
  home.file("a.pdf", "pdf");
  auto moved = organize_files(os, state, "◇", {tidex_test::text_of(file)});
  ASSERT_FALSE(moved);
  EXPECT_TRUE(
      tidex_test::refuses(moved.error(), home.at("◇PDF"), platform::ErrorKind::kTargetNotFolder));
  EXPECT_EQ(read_file(home.at("◇PDF")), "I am a file");
  EXPECT_EQ(read_file(home.at("a.pdf")), "pdf");
  EXPECT_EQ(state.history.size(), 0u);
}

// A 251-unit stem with "_" and the milliseconds would pass the 255-unit
// limit (bytes here, UTF-16 units on Windows): the run still moves it, under
// a shortened stem, and records it. Under wine names are also UTF-8 on a
// 255-byte Unix file system, so the Windows stem is ASCII.
TEST_F(Organize, ACollidingLongNameIsShortenedToFit) {
  const bool utf16 = sizeof(platform::NativeName::value_type) == 2;
  std::string stem = "a";
  for (int i = 0; i < (utf16 ? 249 : 83); ++i) {
    stem += utf16 ? "c" : "あ";
  }
  stem += "b";
  const std::string name = stem + ".txt";
  home.file("◇TXT/" + name, "old");
  home.file(name, "new");

  auto moved = organize_files(os, state, "◇", {});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, 1u);
  const auto names = names_in(home.at("◇TXT"));
  ASSERT_EQ(names.size(), 2u);
  const std::string& shortened = names[0] == name ? names[1] : names[0];
  EXPECT_LE(shortened.size(), 255u);
  EXPECT_TRUE(shortened.starts_with(stem.substr(0, utf16 ? 237 : 235) + "_")) << shortened;
  EXPECT_EQ(read_file(home.at("◇TXT/" + shortened)), "new");

  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_EQ(read_file(home.at(name)), "new");
}

TEST_F(Organize, FailingPartWayRecordsWhatMoved) {
  home.file("earlier.txt");
  ASSERT_EQ(*organize_files(os, state, "◇", {}), 1u);  // batch 1

  for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf"}) {
    home.file(name);
  }
  FaultPlatform faulty(os);
  faulty.fail({Call::kRename, 3}, platform::OsError(tidex_test::kAccessDenied.code));
  EXPECT_EQ(organize_files(faulty, state, "◇", {}).error(),
            failed(Kind::kPermissionDenied, tidex_test::kAccessDenied));
  EXPECT_EQ(names_in(home.at("◇PDF")).size(), 2u);
  EXPECT_EQ(state.history.size(), 2u);

  // Undo reverses the failed run's two moves first, then the earlier batch.
  EXPECT_EQ(*undo_last_operation(os, state), 2u);
  EXPECT_TRUE(names_in(home.at("◇PDF")).empty());
  EXPECT_FALSE(tidex_test::entry_exists(home.desktop() / "earlier.txt"));
  EXPECT_EQ(*undo_last_operation(os, state), 1u);
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "earlier.txt"));
}

// What appears at an extension folder's name after the run found it free and
// before it makes the folder: a folder is used as it is, a file is never
// replaced, and the run moves nothing into it.
TEST(OrganizeRace, AnEntryAppearingWhereTheFolderIsMadeIsNotReplaced) {
  struct Case {
    std::string what;
    std::function<void(const TempHome&)> appear;
    std::optional<Failure> failure;
    std::map<std::string, std::string> after;  // the Desktop
  };
  const std::vector<Case> cases = {
      {"a folder",
       [](const TempHome& h) { h.file("◇TXT/theirs.txt", "theirs"); },
       std::nullopt,
       {{"◇TXT", "dir"}, {"◇TXT/a.txt", "file:mine"}, {"◇TXT/theirs.txt", "file:theirs"}}},
      {"a file",
       [](const TempHome& h) { h.file("◇TXT", "theirs"); },
       Failure{Kind::kRefusedTarget},
       {{"a.txt", "file:mine"}, {"◇TXT", "file:theirs"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    TestSystemPlatform os;
    state::AppState state;
    home.file("a.txt", "mine");
    FaultPlatform racing(os);
    racing.before({Call::kOpenTargetFolder, 1},
                  [&](const FaultPlatform::CallInfo&) { c.appear(home); });
    const auto moved = organize_files(racing, state, "◇", {});
    if (c.failure) {
      ASSERT_FALSE(moved);
      EXPECT_EQ(moved.error().kind, c.failure->kind);
    } else {
      ASSERT_TRUE(moved.has_value());
      EXPECT_EQ(*moved, 1u);
    }
    EXPECT_EQ(tidex_test::snapshot(home.desktop()), c.after);
    EXPECT_EQ(state.history.size(), c.failure ? 0u : 1u);
  }
}

TEST_F(Organize, ListingAndFolderFailures) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    home.file(name);
  }
  TestSystemPlatform nowhere;
  nowhere.hide_desktop();
  EXPECT_EQ(organize_files(nowhere, state, "◇", {}).error(), Failure{Kind::kNoDesktop});
  EXPECT_EQ(get_organization_preview(nowhere, "◇", {}).error(), Failure{Kind::kNoDesktop});

  FaultPlatform full_disk(os);
  full_disk.fail({Call::kOpenTargetFolder, 0, home.at("◇TXT")},
                 platform::OsError(tidex_test::kNoSpace.code));
  EXPECT_EQ(organize_files(full_disk, state, "◇", {}).error(),
            failed(Kind::kNoSpace, tidex_test::kNoSpace, home.at("◇TXT")));
  EXPECT_EQ(names_in(home.desktop()).size(), 3u);

  // The Desktop's listing fails after two entries, in the preview and in
  // the run alike.
  const Failure broken_listing = failed(Kind::kSystem, tidex_test::kIoError, home.desktop());
  FaultPlatform failing_preview(os);
  failing_preview.fail({Call::kNext, 3, home.desktop()},
                       platform::OsError(tidex_test::kIoError.code));
  EXPECT_EQ(get_organization_preview(failing_preview, "◇", {}).error(), broken_listing);
  FaultPlatform failing_run(os);
  failing_run.fail({Call::kNext, 3, home.desktop()}, platform::OsError(tidex_test::kIoError.code));
  EXPECT_EQ(organize_files(failing_run, state, "◇", {}).error(), broken_listing);
  // The run reads the whole listing before it moves anything.
  EXPECT_EQ(names_in(home.desktop()).size(), 3u);
  EXPECT_EQ(state.history.size(), 0u);
}

}  // namespace
}  // namespace tidex_lib::commands
