// The writers of the records commands reply with (the generated
// contract/results.hpp): each text field, whether a plain text, a stored
// name or a JSON string written once, comes out with the escaping the
// replies have always had, and the lists and "or null" replies are whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "contract/results.hpp"
#include "core/json_output.hpp"
#include "platform/names.hpp"

namespace tidex_lib {
namespace {

namespace results = contract::results;

template <class Record>
std::string written(const Record& record) {
  std::string out;
  results::append_json(out, record);
  return out;
}

std::string as_json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(ResultWriters, EachRecordWritesOddTextsAsTheRepliesAlwaysHave) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string json;         // its JSON string, worked out by hand
    bool ill_formed = false;  // not Unicode: a name of bytes only where names are bytes
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"報告書 (1).docx", R"("報告書 (1).docx")"},
      {"q\"uote\\", R"("q\"uote\\")"},
      {std::string("nul\0\x01\x1F\x0B", 7), R"("nul\u0000\u0001\u001f\u000b")"},
      {"\b\f\n\r\t\x7F", "\"\\b\\f\\n\\r\\t\x7F\""},
      {"bad\xFF.txt", "\"bad" + fffd + ".txt\"", true},
      {"cut\xE3\x81", "\"cut" + fffd + "\"", true},
      {"\xC0\xAF", "\"" + fffd + fffd + "\"", true},
      {"x.\xED\xA0\x80", "\"x." + fffd + fffd + fffd + "\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    ASSERT_EQ(as_json_string(c.text), c.json);
    const std::string& j = c.json;
    // The plain texts: a base file's name as the duplicates command has it,
    // a row's folder that is empty, a folder written once for many rows.
    EXPECT_EQ(written(results::DuplicatePreviewItem{.filename = JsonField::text(""),
                                                    .base = JsonField::text(c.text),
                                                    .size = 7,
                                                    .same_content = false}),
              R"({"filename":"","base":)" + j + R"(,"size":7,"same_content":false})");
    EXPECT_EQ(written(results::HistoryRow{.index = 3,
                                          .filename = JsonField::text(""),
                                          .from = JsonField::written(j),
                                          .to = JsonField::text(c.text)}),
              R"({"index":3,"filename":"","from":)" + j + R"(,"to":)" + j + "}");
#ifdef _WIN32
    if (c.ill_formed) {
      continue;  // names there are UTF-16: such bytes are never a name
    }
#endif
    const platform::NativeName name = commands::native_name(c.text);
    EXPECT_EQ(written(results::DuplicatePreviewItem{.filename = JsonField::name(name),
                                                    .base = JsonField::text(""),
                                                    .size = 0,
                                                    .same_content = true}),
              R"({"filename":)" + j + R"(,"base":"","size":0,"same_content":true})");
    EXPECT_EQ(written(results::NewFolderPreviewItem{.filename = JsonField::name(name)}),
              R"({"filename":)" + j + "}");
    EXPECT_EQ(
        written(results::HistoryRow{.index = 0,
                                    .filename = JsonField::name(name),
                                    .from = JsonField::text(c.text),
                                    .to = JsonField::text(""),
                                    .new_name = JsonField::name(name)}),
        R"({"index":0,"filename":)" + j + R"(,"from":)" + j + R"(,"to":"","new_name":)" + j + "}");
    // Each is JSON the page's parser reads back to the text (U+FFFD for
    // what is not Unicode).
    const nlohmann::json row = nlohmann::json::parse(
        written(results::NewFolderPreviewItem{.filename = JsonField::name(name)}));
    EXPECT_EQ(row["filename"], nlohmann::json::parse(j));
  }
}

TEST(ResultWriters, ListsAndNullRepliesAreWhole) {
  EXPECT_EQ(std::move(results::HistoryMatchList{}).take().text, "[]");
  results::HistoryMatchList matches;
  matches.add({.batch = 4, .count = 2});
  matches.add({.batch = 1, .count = 18446744073709551615U});
  EXPECT_EQ(std::move(matches).take().text,
            R"([{"batch":4,"count":2},{"batch":1,"count":18446744073709551615}])");

  EXPECT_EQ(results::result_json(std::optional<results::HistoryRows>{}).text, "null");
  EXPECT_EQ(
      results::result_json(results::HistoryRows{.kind = "deletions", .total = 0, .rows = {}}).text,
      R"({"kind":"deletions","total":0,"rows":[]})");
  results::HistoryRowList rows;
  rows.add({.index = 5,
            .filename = JsonField::text("a"),
            .from = JsonField::text("/d"),
            .to = JsonField::text("")});
  rows.add({.index = 6,
            .filename = JsonField::text("b"),
            .from = JsonField::text("/d"),
            .to = JsonField::text("/d/X"),
            .new_name = JsonField::text("b 2")});
  EXPECT_EQ(results::result_json(std::optional<results::HistoryRows>{results::HistoryRows{
                                     .kind = "moves", .total = 9, .rows = std::move(rows)}})
                .text,
            R"({"kind":"moves","total":9,"rows":[{"index":5,"filename":"a","from":"/d","to":""},)"
            R"({"index":6,"filename":"b","from":"/d","to":"/d/X","new_name":"b 2"}]})");

  EXPECT_EQ(results::result_json(results::RecycleBinSize{.items = 0, .bytes = 0}).text,
            R"({"items":0,"bytes":0})");
}

}  // namespace
}  // namespace tidex_lib
