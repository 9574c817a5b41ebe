// Name handling: UTF-8 checks, lossy text, case mapping, the extension rule
// and the exclusion test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/desktop.hpp"
#include "commands/unicode.hpp"

namespace tidex_lib::commands {
namespace {

TEST(Utf8, ValidityAndLossyText) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"plain.txt", true, "plain.txt"},
      {"報告書.docx", true, "報告書.docx"},
      {"bad\xFF.txt", false, "bad" + fffd + ".txt"},
      {"\xC0\xAF", false, fffd + fffd},             // overlong "/"
      {"\xED\xA0\x80", false, fffd + fffd + fffd},  // a UTF-16 surrogate
      {"\xE3\x81", false, fffd},                    // truncated sequence: one maximal subpart
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.lossy;
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
  }
}

TEST(Utf8, PrefixesEndAtCharacterBoundaries) {
  struct Case {
    std::string bytes;
    std::size_t max;
    std::string prefix;
  };
  // "あ" is three bytes, "😀" four; a stray byte, and a truncated sequence,
  // are units of their own.
  const std::string stray = "a\xFF\xFF";
  const std::string truncated = "a\xE3\x81";
  const std::vector<Case> cases = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"aあb", 3, "a"},
      {"aあb", 4, "aあ"},
      {"😀", 3, ""},
      {stray + "b", 2, "a\xFF"},
      {truncated + "b", 3, truncated},
      {truncated + "b", 2, "a"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_prefix(c.bytes, c.max), c.prefix) << c.max;
  }
}

TEST(CaseMapping, FullUnicodeRules) {
  EXPECT_EQ(to_lower("PDF"), "pdf");
  EXPECT_EQ(to_upper("pdf"), "PDF");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");  // final sigma
  EXPECT_EQ(to_lower("İ"), "i\xCC\x87");
  EXPECT_EQ(to_lower("ＰＤＦ"), "ｐｄｆ");
}

TEST(ExtensionRule, SplitsAtTheLastDot) {
  struct Case {
    std::string name;
    std::optional<std::string> extension;
    std::string stem;
  };
  const std::vector<Case> cases = {
      {"report.pdf", "pdf", "report"},
      {"archive.tar.gz", "gz", "archive.tar"},
      {".gitignore", std::nullopt, ".gitignore"},
      {"README", std::nullopt, "README"},
      {"..", std::nullopt, ".."},
      {"name.", "", "name"},
      {"..a", "a", "."},
      {".a.b", "b", ".a"},
  };
  for (const Case& c : cases) {
    const NameParts parts = split_name(c.name);
    ASSERT_EQ(parts.extension.has_value(), c.extension.has_value()) << c.name;
    if (c.extension) {
      EXPECT_EQ(*parts.extension, *c.extension) << c.name;
    }
    EXPECT_EQ(parts.stem, c.stem) << c.name;
  }
}

TEST(ExtensionRule, LowersAndSpotsShortcuts) {
  EXPECT_EQ(lowered_extension("Photo.JPG"), "jpg");
  EXPECT_EQ(lowered_extension("a.\xFF"), "");  // not text: counts as empty
  EXPECT_EQ(lowered_extension("a.STRASSE"), "strasse");
  EXPECT_TRUE(is_shortcut_extension(lowered_extension("Report.LNK")));
  EXPECT_TRUE(is_shortcut_extension(lowered_extension("Mail.URL")));
  EXPECT_FALSE(is_shortcut_extension(lowered_extension("notes.lnkx")));
}

TEST(IsExcluded, ComparesWholeTextsOrFolderPrefixes) {
  const std::string desktop = "/home/me/Desktop";
  const std::string entry = desktop + "/report.pdf";
  struct Case {
    std::string item;
    bool excluded;
  };
  const std::vector<Case> cases = {
      {entry, true},
      {desktop, true},                         // the Desktop itself excludes every entry
      {"/home/me", true},                      // so does an ancestor
      {"/home/me/desktop/report.pdf", false},  // case counts
      {desktop + "/", false},                  // an item ending in "/" matches nothing
      {desktop + "/report", false},
      {"/home/me/Desk", false},
      {"", true},            // every path begins with "" and "/"
      {entry + " ", false},  // nothing is trimmed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_excluded(entry, {c.item}), c.excluded) << c.item;
  }
  EXPECT_FALSE(is_excluded(entry, {}));
  EXPECT_TRUE(is_excluded(entry, {"/other", entry}));
}

TEST(ErrorText, SystemMessageAndCode) {
  EXPECT_EQ(error_text(platform::OsError(17)), "File exists (os error 17)");
  EXPECT_EQ(error_text(platform::OsError(2)), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tidex_lib::commands
