// Name handling: UTF-8 checks, lossy text, case mapping, the extension rule
// and the exclusion test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/unicode.hpp"
#include "core/commands/desktop.hpp"
#include "platform/names.hpp"
#include "support/test_support.hpp"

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
    const NativeName name = native_name(c.name);
    const NameParts parts = split_name(name);
    ASSERT_EQ(parts.extension.has_value(), c.extension.has_value()) << c.name;
    if (c.extension) {
      EXPECT_EQ(*parts.extension, native_name(*c.extension)) << c.name;
    }
    EXPECT_EQ(parts.stem, native_name(c.stem)) << c.name;
  }
}

TEST(ExtensionRule, LowersAndSpotsShortcuts) {
  const auto lowered = [](std::string_view name) { return lowered_extension(native_name(name)); };
  EXPECT_EQ(lowered("Photo.JPG"), "jpg");
  EXPECT_EQ(lowered("a.\xED\xA0\x80"), "");  // a lone surrogate is not text: counts as empty
  // A stray byte is not text here; on Windows a name is UTF-16, and the
  // text "\xFF" becomes U+FFFD in it, which is.
  EXPECT_EQ(lowered("a.\xFF"), tidex_test::names_ignore_case() ? "\xEF\xBF\xBD" : "");
  EXPECT_EQ(lowered("a.STRASSE"), "strasse");
  EXPECT_TRUE(is_shortcut_extension(lowered("Report.LNK")));
  EXPECT_TRUE(is_shortcut_extension(lowered("Mail.URL")));
  EXPECT_FALSE(is_shortcut_extension(lowered("notes.lnkx")));
}

// Native names and their text: what is not valid Unicode (bytes that are
// not UTF-8 here; unpaired surrogates on Windows) becomes U+FFFD in text,
// while the name keeps it; cut names never end inside a character.
TEST(NativeNames, TextAndPrefixes) {
  const std::string fffd = "\xEF\xBF\xBD";
  for (const char* text : {"plain.txt", "◇名前.pdf", "😀", ""}) {
    EXPECT_TRUE(is_unicode_name(native_name(text))) << text;
    EXPECT_EQ(name_text(native_name(text)), text);
  }
  // The generalized UTF-8 of a lone surrogate: ill-formed bytes here (each
  // byte its own U+FFFD), one unpaired unit on Windows.
  const NativeName lone = native_name(
      "a\xED\xA0\x80"
      "b");
  EXPECT_FALSE(is_unicode_name(lone));
  const bool utf16 = sizeof(NativeName::value_type) == 2;
  EXPECT_EQ(name_text(lone), utf16 ? "a" + fffd + "b" : "a" + fffd + fffd + fffd + "b");

  struct Cut {
    std::string text;
    std::size_t units;
    std::string kept;
  };
  // "😀" is four bytes here and two UTF-16 units on Windows.
  const std::vector<Cut> cuts = utf16 ? std::vector<Cut>{{"a😀b", 1, "a"},
                                                         {"a😀b", 2, "a"},
                                                         {"a😀b", 3, "a😀"},
                                                         {"a😀b", 9, "a😀b"},
                                                         {"😀", 1, ""}}
                                      : std::vector<Cut>{{"a😀b", 1, "a"},
                                                         {"a😀b", 4, "a"},
                                                         {"a😀b", 5, "a😀"},
                                                         {"a😀b", 9, "a😀b"},
                                                         {"😀", 3, ""}};
  for (const Cut& c : cuts) {
    const NativeName name = native_name(c.text);
    EXPECT_EQ(NativeName(native_name_prefix(name, c.units)), native_name(c.kept))
        << c.text << " " << c.units;
  }
}

// The separator of the rule is the platform's: "/" here, "\" on Windows;
// the other one is an ordinary character of the item.
TEST(IsExcluded, ComparesWholeTextsOrFolderPrefixes) {
  const char sep = platform::kSeparator;
  const char other = sep == '/' ? '\\' : '/';
  const std::string home = sep == '/' ? "/home/me" : "C:\\Users\\me";
  const std::string desktop = home + sep + "Desktop";
  const std::string entry = desktop + sep + "report.pdf";
  std::string other_form = entry;
  std::replace(other_form.begin(), other_form.end(), sep, other);
  std::string lower_case = entry;
  std::transform(lower_case.begin(), lower_case.end(), lower_case.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct Case {
    std::string item;
    bool excluded;
  };
  const std::vector<Case> cases = {
      {entry, true},
      {desktop, true},           // the Desktop itself excludes every entry
      {home, true},              // so does an ancestor
      {lower_case, false},       // case counts
      {desktop + sep, false},    // an item ending in the separator matches nothing
      {desktop + other, false},  // nor in the other character
      {desktop + sep + "report", false},
      {home + sep + "Desk", false},
      {other_form, false},   // the other character is no separator
      {"", sep == '/'},      // "" and "/" begin every path here, not "C:" on Windows
      {entry + " ", false},  // nothing is trimmed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_excluded(entry, {c.item}), c.excluded) << c.item;
  }
  EXPECT_FALSE(is_excluded(entry, {}));
  EXPECT_TRUE(is_excluded(entry, {sep + std::string("other"), entry}));
  // An item followed by the other character does not begin a longer name.
  EXPECT_FALSE(is_excluded(desktop + sep + "a" + other + "b.pdf", {desktop + sep + "a"}));
  EXPECT_TRUE(is_excluded(desktop + sep + "a" + sep + "b.pdf", {desktop + sep + "a"}));
}

TEST(FolderEntry, PathTextIsTheJoinedPathsText) {
  // The text is made without joining the path, and must be the joined
  // path's text for any folder form and any name, Unicode or not (ill-formed
  // bytes here, unpaired surrogates on Windows).
  const std::string sep(1, platform::kSeparator);
  std::vector<std::string> folders = {sep + "home" + sep + "me" + sep + "Desktop",
                                      sep + "home" + sep + "me" + sep + "Desktop" + sep,
                                      sep,
                                      "",
                                      "relative",
                                      sep + "home" + sep + "\xFF\xED\xA0\x80",
                                      sep + "a" + sep + "b" + sep + ".",
                                      sep + "a" + sep + "\xE3\x81" + sep,
                                      sep + sep + "double"};
  if (sizeof(NativeName::value_type) == 2) {
    folders.insert(folders.end(), {"C:", "C:\\", "C:\\Users\\me", "\\\\server\\share"});
  }
  const std::vector<std::string> names = {"report.pdf",
                                          "\xFF.txt",
                                          "\xE3\x81",
                                          "\x80x",
                                          "報告書",
                                          "a\xED\xA0\x80"
                                          "b"};
  for (const std::string& folder_text : folders) {
    const std::filesystem::path folder(native_name(folder_text));
    // The folder's text as one listing shares it among its entries.
    const FolderText shared(folder);
    for (const std::string& name_bytes : names) {
      const NativeName name = native_name(name_bytes);
      const FolderEntry entry{folder, name, platform::EntryKind::kFile};
      EXPECT_EQ(entry.path_text(), path_text(entry.path())) << folder_text << " + " << name_bytes;
      const FolderEntry listed{folder, name, platform::EntryKind::kFile, &shared};
      EXPECT_EQ(listed.path_text(), path_text(entry.path())) << folder_text << " + " << name_bytes;
    }
  }
}

TEST(TextPrefix, BeginsExactlyWhereTheNamesTextDoes) {
  // Every prefix against every name, against the name's text made whole:
  // prefixes that the bytes settle, and ones holding U+FFFD or cut
  // sequences, which only the decoded text can answer.
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<std::string> prefixes = {"",         "◇",        "p",    fffd,  "a" + fffd,
                                             "\xE3\x81", fffd + "b", "報告", "\xFF"};
  const std::vector<std::string> names = {"◇x",
                                          "◇",
                                          "p\xFF",
                                          "\xFF"
                                          "bc",
                                          "a\xFE",
                                          "a" + fffd,
                                          "\xE3\x81\x82",
                                          "\xE3\x81",
                                          "\xE3\x81"
                                          "b",
                                          "報告書",
                                          "",
                                          "\xFF",
                                          fffd + "b",
                                          "\xED\xA0\x80"
                                          "b"};
  for (const std::string& prefix : prefixes) {
    const TextPrefix test(prefix);
    for (const std::string& name_bytes : names) {
      const NativeName name = native_name(name_bytes);
      EXPECT_EQ(test.begins(name), name_text(name).starts_with(prefix))
          << "prefix " << prefix << " name " << name_bytes;
    }
  }
}

}  // namespace
}  // namespace tidex_lib::commands
