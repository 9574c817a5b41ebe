// JSON strings written straight into reply text, against nlohmann::json's
// own escaping (which replies used before and which the page's parser has
// been reading).
#include "core/json_output.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/names.hpp"

namespace tidex_lib {
namespace {

std::string written(std::string_view text) {
  std::string out = "prefix";
  append_json_string(out, text);
  return out.substr(6);
}

std::string by_nlohmann(const std::string& text) {
  return nlohmann::ordered_json(text).dump(-1, ' ', false,
                                           nlohmann::ordered_json::error_handler_t::replace);
}

// Shows bytes as hex, so that a failure names the string that caused it.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
    out += ' ';
  }
  return out;
}

// Compares every string in `texts`, stopping at the first few differences.
void expect_same_as_nlohmann(const std::vector<std::string>& texts) {
  int failures = 0;
  for (const std::string& text : texts) {
    const std::string expected = by_nlohmann(text);
    if (written(text) != expected) {
      ADD_FAILURE() << "bytes " << hex(text) << "\n written " << hex(written(text))
                    << "\n nlohmann " << hex(expected);
      if (++failures == 5) {
        return;
      }
    }
  }
}

TEST(JsonOutput, EscapesAsTheRepliesAlwaysHave) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"報告書 (1).docx", R"("報告書 (1).docx")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1F\x0B", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"\x7F", "\"\x7F\""},                        // DEL stays as it is
      {"bad\xFF.txt", "\"bad" + fffd + ".txt\""},  // a stray byte
      {"\xE3\x81"
       "a",
       "\"" + fffd + "a\""},                               // a cut sequence, then ASCII
      {"\xE3\x81", "\"" + fffd + "\""},                    // a cut sequence at the end
      {"\xE3\x81\xE3\x81\x82", "\"" + fffd + "あ\""},      // a cut sequence, then a whole one
      {"\xC0\xAF", "\"" + fffd + fffd + "\""},             // overlong "/"
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},  // a UTF-16 surrogate
      {"\xF0\x9F\x98\x80", "\"😀\""},                       // four bytes, not escaped
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // above U+10FFFF
      {"\xE3\x81\"", "\"" + fffd + "\\\"\""},                         // a quote ends a cut sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.text), c.json) << hex(c.text);
    EXPECT_EQ(by_nlohmann(c.text), c.json) << hex(c.text);
  }
}

TEST(JsonOutput, EveryShortStringAsNlohmannWritesIt) {
  // Every string of one and two bytes.
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
  }
  expect_same_as_nlohmann(texts);

  // Every string of three and four bytes drawn from the bytes where UTF-8's
  // rules and the escapes change.
  const std::string edges(
      "\x00\x08\x09\x0A\x0C\x0D\x1F\x20\x22\x2F\x5C\x61\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2"
      "\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xFF",
      35);
  texts.clear();
  for (const char a : edges) {
    for (const char b : edges) {
      for (const char c : edges) {
        texts.push_back({a, b, c});
        for (const char d : edges) {
          texts.push_back({a, b, c, d});
        }
      }
    }
  }
  expect_same_as_nlohmann(texts);
}

TEST(JsonOutput, RandomNamesAsNlohmannWritesThem) {
  // Names of up to 40 bytes, half of the bytes ASCII, the rest anything;
  // and whole characters of every length mixed with stray bytes.
  std::mt19937 random(20240611);
  const std::vector<std::string> pieces = {"a",        "\"",   "\\",      "\n",   "\x01",
                                           "é",        "あ",   "😀",       "\x80", "\xE3\x81",
                                           "\xF0\x9F", "\xFF", "\xED\xA0"};
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 41);
    for (int j = 0; j < length; ++j) {
      if (i % 2 == 0) {
        const unsigned value = random() % 512;
        text += static_cast<char>(value < 256 ? value % 128 : value - 256);
      } else {
        text += pieces[random() % pieces.size()];
      }
    }
    texts.push_back(std::move(text));
  }
  expect_same_as_nlohmann(texts);
}

// Names written straight from their stored form must give the JSON of their
// text, made the long way: name_text, then append_json_string; and a name
// that is not Unicode must leave nothing of itself before the fallback.
TEST(JsonOutput, StoredNamesAsTheirTextIsWritten) {
  std::vector<std::string> texts = {"",
                                    "report.pdf",
                                    "q\"uote\\",
                                    std::string("nul\0ctl\x01\x1F\x7F\n", 11),
                                    "\xEF\xBF\xBD.txt",  // U+FFFD itself is Unicode
                                    "bad\xFF.txt",
                                    "x.\xED\xA0\x80",
                                    "\xE3\x81",
                                    "a\xC0\xAF",
                                    std::string(255, 'n'),
                                    std::string(254, 'n') + "\xFF"};
  std::string long_name;
  while (long_name.size() + 3 <= 255) {
    long_name += "報";
  }
  texts.push_back(long_name);
  texts.push_back(long_name.substr(0, long_name.size() - 1));  // cut in its last character
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "\"",   "\\",       "\x01", "é",
                                           "😀", "\x80", "\xF0\x9F", "\xFF"};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int j = static_cast<int>(random() % 12); j > 0; --j) {
      text += pieces[random() % pieces.size()];
    }
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts) {
    const platform::NativeName name = commands::native_name(text);
    std::string expected = "[";
    append_json_string(expected, commands::name_text(name));
    std::string out = "[";
    append_json_name(out, name);
    EXPECT_EQ(out, expected) << hex(text);

    const bool unicode = commands::is_unicode_name(name);
    std::string expected_or = "[";
    append_json_string(expected_or, unicode ? commands::name_text(name) : "unknown");
    std::string out_or = "[";
    EXPECT_EQ(append_json_name_or(out_or, name, "unknown"), unicode) << hex(text);
    EXPECT_EQ(out_or, expected_or) << hex(text);
  }
}

}  // namespace
}  // namespace tidex_lib
