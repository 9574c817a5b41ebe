// Organising where the listing's order decides the outcome, on a Desktop in
// memory whose listing order the test sets.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/commands/desktop.hpp"
#include "core/commands/organize/organize.hpp"
#include "support/memory_platform.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

using tidex_test::MemoryPlatform;
namespace fs = std::filesystem;

// The file ◇PDF stands where a.pdf's folder should be. What the run does
// depends on which of the two the listing gives first, so each order is set
// on a Desktop in memory. Nothing is replaced in either.
TEST(OrganizeInListingOrder, AFileStandingWhereAFolderShouldBe) {
  const fs::path desktop = "/home/user/Desktop";
  struct Case {
    std::vector<std::string> order;
    bool succeeds;
    std::map<std::string, std::string> after;
  };
  const std::vector<Case> cases = {
      // ◇PDF is a file without an extension: it goes first, leaving its
      // name free for a.pdf's folder.
      {{"◇PDF", "a.pdf"},
       true,
       {{"◇NO_EXTENSION", "dir"},
        {"◇NO_EXTENSION/◇PDF", "file:I am a file"},
        {"◇PDF", "dir"},
        {"◇PDF/a.pdf", "file:pdf"}}},
      // a.pdf first: the file ◇PDF is refused as its target and stops the run.
      {{"a.pdf", "◇PDF"}, false, {{"a.pdf", "file:pdf"}, {"◇PDF", "file:I am a file"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order.front() + " listed first");
    MemoryPlatform os(desktop);
    ASSERT_TRUE(os.add_file(desktop / "a.pdf", "pdf"));
    ASSERT_TRUE(os.add_file(desktop / "◇PDF", "I am a file"));
    os.set_listing_order([&](const fs::path& folder, std::vector<std::string> names) {
      return folder == desktop ? c.order : names;
    });
    state::AppState state;

    auto moved = organize_files(os, state, "◇", {});
    if (c.succeeds) {
      ASSERT_TRUE(moved) << moved.error();
      EXPECT_EQ(*moved, 2u);
      EXPECT_EQ(state.history.size(), 1u);
    } else {
      ASSERT_FALSE(moved);
      EXPECT_TRUE(tidex_test::refuses(moved.error(), desktop / "◇PDF",
                                      platform::ErrorKind::kTargetNotFolder));
      EXPECT_EQ(state.history.size(), 0u);
    }
    EXPECT_EQ(os.snapshot(desktop), c.after);
  }
}

}  // namespace
}  // namespace tidex_lib::commands
