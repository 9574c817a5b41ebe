// UTF-16 names and messages to UTF-8 text and back.
#include <gtest/gtest.h>

#include "platform/windows/windows_text.hpp"

namespace tidex_lib::platform {
namespace {

TEST(WideText, ValidTextConvertsBothWays) {
  const std::vector<std::pair<std::wstring, std::string>> cases = {
      {L"", ""},
      {L"report.pdf", "report.pdf"},
      {L"\u25c7PDF", "\xe2\x97\x87PDF"},  // ◇PDF
      {L"\u65b0\u3057\u3044\u30d5\u30a9\u30eb\u30c0\u30fc", "新しいフォルダー"},
      {L"\u00e9\u00df", "\xc3\xa9\xc3\x9f"},
      {L"\U0001F600x", "\xf0\x9f\x98\x80x"},  // a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [wide, utf8] : cases) {
    EXPECT_EQ(utf8_from_wide(wide), utf8) << utf8;
    EXPECT_EQ(wtf8_from_wide(wide), utf8) << utf8;
    EXPECT_EQ(wide_from_wtf8(utf8), wide) << utf8;
  }
}

TEST(WideText, UnpairedSurrogatesAreReplacedInTextAndKeptInNames) {
  struct Case {
    std::wstring wide;
    std::string text;  // U+FFFD for each unpaired unit
    std::string name;  // the units' own three-byte forms
  };
  const std::vector<Case> cases = {
      {std::wstring(1, wchar_t(0xD800)), "\xef\xbf\xbd", "\xed\xa0\x80"},
      {std::wstring(1, wchar_t(0xDFFF)) + L"x", "\xef\xbf\xbdx", "\xed\xbf\xbfx"},
      // A low unit before a high one is no pair: two unpaired units.
      {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd",
       "\xed\xb0\x80\xed\xa0\x80"},
      // A high unit at the very end.
      {L"a" + std::wstring(1, wchar_t(0xDBFF)), "a\xef\xbf\xbd", "a\xed\xaf\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_from_wide(c.wide), c.text);
    EXPECT_EQ(wtf8_from_wide(c.wide), c.name);
    EXPECT_EQ(wide_from_wtf8(c.name), c.wide) << "a name converts back unchanged";
  }
}

TEST(WideText, IllFormedBytesBecomeOneReplacementPerMaximalSubpart) {
  const std::wstring r(1, L'\uFFFD');
  const std::vector<std::pair<std::string, std::wstring>> cases = {
      {"\xff", r},
      {"a\x80z", L"a" + r + L"z"},
      {"\xc0\xaf", r + r},          // overlong: neither byte starts a sequence
      {"\xe0\x80\xaf", r + r + r},  // overlong three-byte form
      {"\xe2\x97", r},              // truncated ◇: one maximal subpart
      {"\xe2\x97x", r + L"x"},
      {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xf0\x9f\x98", r},
  };
  for (const auto& [bytes, wide] : cases) {
    EXPECT_EQ(wide_from_wtf8(bytes), wide);
  }
}

}  // namespace
}  // namespace tidex_lib::platform
