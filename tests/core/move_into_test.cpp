// Collision-free moves: the time-suffixed name, the wait for the next free
// millisecond, and names shortened to the folder's name limit.
#include <gtest/gtest.h>

#include "core/commands/desktop.hpp"
#include "support/test_support.hpp"

namespace tidex_lib {
namespace {

using namespace std::chrono_literals;
using commands::native_name;
using tidex_test::FaultPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

// move_into of the entry at `from` into the folder at `folder`, with its
// names given as text; the destination's path.
commands::Result<fs::path> move_into(platform::Platform& os, const fs::path& from,
                                     const fs::path& folder, std::string_view name,
                                     std::string_view stem, std::string_view extension) {
  auto source = os.open_folder(from.parent_path());
  auto target = os.open_folder(folder);
  if (!source || !target) {
    ADD_FAILURE() << "the folders do not open";
    return std::unexpected(CommandError::of(CommandError::Kind::kNotFound));
  }
  auto moved = commands::move_into(os, **source, from.filename().native(), **target,
                                   native_name(name), native_name(stem), native_name(extension));
  if (!moved) {
    return std::unexpected(std::move(moved.error()));
  }
  return folder / *moved;
}

TEST(MoveInto, TakenNamesGetTheMillisecondSuffix) {
  TempHome home;
  TestSystemPlatform os;
  const auto fixed = platform::Clock::time_point(1709600000123ms);
  os.set_clock([fixed] { return fixed; });
  const fs::path folder = home.folder("◇PDF");
  home.file("◇PDF/report.PDF", "old");
  const fs::path source = home.file("report.PDF", "new");

  auto moved = move_into(os, source, folder, "report.PDF", "report", "pdf");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, folder / "report_1709600000123.pdf");
  EXPECT_EQ(tidex_test::read_file(folder / "report.PDF"), "old");

  // A name without an extension gets no dot after the digits.
  home.file("◇PDF/README", "old");
  const fs::path readme = home.file("README", "new");
  EXPECT_EQ(*move_into(os, readme, folder, "README", "README", ""),
            folder / "README_1709600000123");
}

TEST(MoveInto, WaitsForTheNextFreeMillisecond) {
  TempHome home;
  TestSystemPlatform os;
  long long ms = 1709600000000;
  int reads = 0;
  // The clock stands still for a few reads, then moves on.
  os.set_clock([&] {
    if (++reads > 3)
      ++ms;
    return platform::Clock::time_point(std::chrono::milliseconds(ms));
  });
  const fs::path folder = home.folder("◇PDF");
  home.file("◇PDF/a.PDF");
  home.file("◇PDF/a_1709600000000.pdf", "taken");
  const fs::path source = home.file("a.PDF", "mine");
  FaultPlatform counted(os);
  auto moved = move_into(counted, source, folder, "a.PDF", "a", "pdf");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_NE(*moved, folder / "a_1709600000000.pdf");
  EXPECT_GT(counted.calls(FaultPlatform::Call::kWait), 0) << "the wait goes through the platform";
  EXPECT_EQ(tidex_test::read_file(*moved), "mine");
  EXPECT_EQ(tidex_test::read_file(folder / "a_1709600000000.pdf"), "taken");
}

TEST(MoveInto, FailsOnAClockBefore1970AndOnAStuckClock) {
  TempHome home;
  TestSystemPlatform os;
  const fs::path folder = home.folder("◇TXT");
  home.file("◇TXT/a.txt");
  const fs::path source = home.file("a.txt");

  os.set_clock([] { return platform::Clock::time_point(-5s); });
  EXPECT_EQ(move_into(os, source, folder, "a.txt", "a", "txt").error(),
            (tidex_test::Failure{CommandError::Kind::kClockBeforeEpoch, {}, source}));

  os.set_clock([] { return platform::Clock::time_point(1000ms); });
  home.file("◇TXT/a_1000.txt");
  // The stuck clock never frees a name: the last suffixed name tried fails.
  EXPECT_EQ(move_into(os, source, folder, "a.txt", "a", "txt").error(),
            (tidex_test::Failure{CommandError::Kind::kAlreadyExists, tidex_test::kFileExists.code,
                                 source, folder / "a_1000.txt"}));
  EXPECT_TRUE(tidex_test::entry_exists(source));
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// A suffixed name longer than the folder's name limit loses the end of its
// stem, never part of a character, so that the whole name fits. Limits
// count bytes here and UTF-16 units on Windows.
TEST(MoveInto, ALongStemIsShortenedAtACharacterBoundary) {
  struct Case {
    std::string what;
    std::optional<std::size_t> limit;  // nothing: the file system's own (255 on both)
    std::string name, stem, extension;
    std::string expected;
  };
  const std::string ms = "_1709600000123";
  const bool utf16 = sizeof(platform::NativeName::value_type) == 2;
  // A 251-unit stem, with ".txt" 255 units: here "a", 83 three-byte
  // characters and "b"; on Windows (wine keeps names as UTF-8 on a Unix file
  // system of 255 bytes) 251 ASCII letters.
  const std::string long_stem = utf16 ? repeat("a", 251) : "a" + repeat("あ", 83) + "b";
  const std::string long_kept = utf16 ? repeat("a", 237) : "a" + repeat("あ", 78);
  const std::string folder_name = repeat("x", 255);
  std::vector<Case> cases = {
      {"the file system's limit", std::nullopt, long_stem + ".txt", long_stem, "txt",
       long_kept + ms + ".txt"},
      {"a whole folder name", std::nullopt, folder_name, folder_name, "",
       repeat("x", 255 - ms.size()) + ms},
      {"the layer's limit", 20, "abcdefghij.txt", "abcdefghij", "txt", "ab" + ms + ".txt"},
      {"a surrogate pair or a four-byte character is not split", 20, "a😀b.txt", "a😀b", "txt",
       "a" + ms + ".txt"},
      {"short enough already", 40, "abcdefghij.txt", "abcdefghij", "txt",
       "abcdefghij" + ms + ".txt"},
      {"not even the suffix fits", 10, "ab.txt", "ab", "txt", "ab" + ms + ".txt"},
  };
  if (utf16) {
    cases.push_back({"no whole character fits", 19, "😀😀.txt", "😀😀", "txt", ms + ".txt"});
    cases.push_back({"one unit each", 20, "ああ.txt", "ああ", "txt", "ああ" + ms + ".txt"});
  } else {
    cases.push_back({"no whole character fits", 20, "ああ.txt", "ああ", "txt", ms + ".txt"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    TestSystemPlatform os;
    os.set_clock([] { return platform::Clock::time_point(1709600000123ms); });
    if (c.limit) {
      os.set_name_limit(*c.limit);
    }
    const fs::path folder = home.folder("◇TXT");
    home.file("◇TXT/" + c.name, "old");
    const fs::path source = home.file(c.name, "new");
    auto moved = move_into(os, source, folder, c.name, c.stem, c.extension);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(tidex_test::name_string(*moved), c.expected);
    EXPECT_EQ(tidex_test::read_file(*moved), "new");
    EXPECT_EQ(tidex_test::read_file(folder / tidex_test::name_path(c.name)), "old");
  }
}

}  // namespace
}  // namespace tidex_lib
