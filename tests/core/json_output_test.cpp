// JSON strings written straight into reply text, against nlohmann::json's
// own escaping (which replies used before and which the page's parser has
// been reading).
#include "core/json_output.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tidex_lib
