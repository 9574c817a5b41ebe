#include "shell/page_journal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using tidex_lib::shell::PageJournal;
namespace contract = tidex_lib::contract;

// The bounds of page:record's status and of a history entry's text.
constexpr std::size_t kMaxStatusBytes = contract::kPageRecordArguments[0].max_bytes;
constexpr std::size_t kMaxMsgBytes = contract::kHistoryRecordMsg.max_bytes;

// Records `record` as the page sends it.
std::expected<void, std::string> record_in(PageJournal& journal, const json& record) {
  return journal.record(record.dump());
}

json entry(const std::string& time, const std::string& msg) {
  return {{"time", time}, {"msg", msg}};
}

json good_record() {
  return {{"status", "待機中"},
          {"view", "main"},
          {"keep", false},
          {"history", json::array({entry("10:00:01", "b"), entry("09:59:59", "a")})}};
}

TEST(PageJournal, KeepsTheLastGoodRecordAndGivesItBack) {
  PageJournal journal;
  EXPECT_EQ(journal.read(), "null");
  ASSERT_TRUE(record_in(journal, good_record()).has_value());
  EXPECT_EQ(json::parse(journal.history()), good_record()["history"]);  // newest first
  const json back = json::parse(journal.read());
  EXPECT_EQ(back,
            (json{{"status", "待機中"}, {"view", "main"}, {"history", good_record()["history"]}}));

  // Texts the page may write come back byte for byte.
  json odd = good_record();
  odd["status"] = "エラー: \"◇PDF/a\\b\"\n\t\x01 \u202e";
  odd["history"] = json::array();
  ASSERT_TRUE(record_in(journal, odd).has_value());
  EXPECT_EQ(json::parse(journal.read())["status"], odd["status"]);
  EXPECT_EQ(journal.history(), "[]");
}

// The record an entry opens to comes back with it, so a page loaded again
// still opens it.
TEST(PageJournal, KeepsTheRecordAnEntryOpensTo) {
  PageJournal journal;
  json record = good_record();
  record["history"][0]["batch"] = 12;
  ASSERT_TRUE(record_in(journal, record).has_value());
  const json back = json::parse(journal.read());
  EXPECT_EQ(back["history"][0]["batch"], 12);
  EXPECT_FALSE(back["history"][1].contains("batch"));
  for (const json& bad : {json(-1), json(1.5), json("12")}) {
    record["history"][0]["batch"] = bad;
    EXPECT_FALSE(record_in(journal, record).has_value()) << bad;
  }
  EXPECT_EQ(json::parse(journal.history())[0]["batch"], 12);  // the previous record stays
}

TEST(PageJournal, KeepsTheAutomaticMarkOfAnEntry) {
  PageJournal journal;
  json record = good_record();
  record["history"][0]["auto"] = true;
  record["history"][1]["auto"] = false;
  ASSERT_TRUE(record_in(journal, record).has_value());
  const json back = json::parse(journal.read());
  EXPECT_EQ(back["history"],
            json::array({json{{"time", "10:00:01"}, {"msg", "b"}, {"auto", true}},
                         json{{"time", "09:59:59"}, {"msg", "a"}, {"auto", false}}}));

  record["history"][0]["auto"] = "yes";
  EXPECT_EQ(record_in(journal, record).error(),
            "invalid args `history` for command `page:record`: invalid type: string \"yes\", "
            "expected a boolean");
  EXPECT_EQ(json::parse(journal.history())[0]["auto"], true);  // the previous record stays
}

// An entry keeps the fields its record declares, whatever they are, and no
// others: the page gets back what it wrote, not what a caller slipped in.
TEST(PageJournal, KeepsTheDeclaredFieldsOfAnEntryAndNoOthers) {
  PageJournal journal;
  json record = good_record();
  record["history"][0]["stray"] = json::array({1, 2});
  ASSERT_TRUE(record_in(journal, record).has_value());
  EXPECT_EQ(json::parse(journal.history()), good_record()["history"]);
  // Each declared field of an entry comes back as it was sent.
  json entry = {{"time", "08:00:00"}, {"msg", "m"}};
  for (const auto& field : contract::kHistoryRecordFields) {
    if (field.type == contract::Type::kBoolean) {
      entry[std::string(field.key)] = true;
    } else if (field.type == contract::Type::kCount) {
      entry[std::string(field.key)] = 7;
    }
  }
  record["history"] = json::array({entry});
  ASSERT_TRUE(record_in(journal, record).has_value());
  EXPECT_EQ(json::parse(journal.read())["history"], json::array({entry}));
}

// The element that had the focus comes back with the rest; a record without
// one (or with none) forgets the one before.
TEST(PageJournal, KeepsWhichElementHadTheFocus) {
  PageJournal journal;
  json record = good_record();
  record["focus"] = "button|内容で分類|0";
  ASSERT_TRUE(record_in(journal, record).has_value());
  EXPECT_EQ(json::parse(journal.read())["focus"], "button|内容で分類|0");
  for (const json& none : {json(""), json()}) {
    record = good_record();
    if (none.is_string()) {
      record["focus"] = none;
    }
    ASSERT_TRUE(record_in(journal, record).has_value());
    EXPECT_FALSE(json::parse(journal.read()).contains("focus"));
  }
}

TEST(PageJournal, RefusesMalformedRecordsAndKeepsThePreviousOne) {
  const std::string too_long(kMaxStatusBytes + 1, 'x');
  json full_history = json::array();
  for (std::size_t i = 0; i <= PageJournal::kMaxHistory; ++i) {
    full_history.push_back(entry("00:00:00", std::to_string(i)));
  }
  struct Case {
    const char* name;
    json record;
  };
  const auto with = [](const char* key, json value) {
    json record = good_record();
    record[key] = std::move(value);
    return record;
  };
  const auto without = [](const char* key) {
    json record = good_record();
    record.erase(key);
    return record;
  };
  const Case cases[] = {
      {"not an object", json::array({1, 2})},
      {"null", json()},
      {"status missing", without("status")},
      {"status a number", with("status", 3)},
      {"status too long", with("status", too_long)},
      {"view unknown", with("view", "preview")},
      {"view missing", without("view")},
      {"keep a string", with("keep", "true")},
      {"keep missing", without("keep")},
      {"history an object", with("history", json::object())},
      {"history missing", without("history")},
      {"too many entries", with("history", full_history)},
      {"entry not an object", with("history", json::array({"09:00:00 a"}))},
      {"entry without msg", with("history", json::array({json{{"time", "09:00:00"}}}))},
      {"entry msg too long",
       with("history", json::array({entry("09:00:00", std::string(kMaxMsgBytes + 1, 'x'))}))},
      {"entry auto null",
       with("history", json::array({json{{"time", "09:00:00"}, {"msg", "a"}, {"auto", nullptr}}}))},
      {"entry without time", with("history", json::array({json{{"msg", "a"}}}))},
      {"focus a number", with("focus", 1)},
      {"focus null", with("focus", json())},
      {"focus too long", with("focus", too_long)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageJournal journal;
    json first = good_record();
    first["view"] = "settings";
    ASSERT_TRUE(record_in(journal, first).has_value());
    const std::string before = journal.read();
    const auto recorded = record_in(journal, c.record);
    ASSERT_FALSE(recorded.has_value());
    // In the words of every call's bad argument.
    EXPECT_TRUE(recorded.error().starts_with("invalid args `")) << recorded.error();
    EXPECT_NE(recorded.error().find("` for command `page:record`: "), std::string::npos)
        << recorded.error();
    EXPECT_EQ(journal.read(), before);
  }

  // The limits themselves are accepted.
  PageJournal journal;
  full_history.erase(full_history.end() - 1);
  json at_limits = good_record();
  at_limits["history"] = full_history;
  at_limits["status"] = std::string(kMaxStatusBytes, 'y');
  at_limits["history"][0]["msg"] = std::string(kMaxMsgBytes, 'z');
  EXPECT_TRUE(record_in(journal, at_limits).has_value());
  EXPECT_EQ(json::parse(journal.history()).size(), PageJournal::kMaxHistory);
}

// A page that asks to be kept and never takes it back is kept for a while,
// not for ever: a page may hang, or forget.
TEST(PageJournal, AnAskToBeKeptEndsAfterAWhile) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  PageJournal journal([&] { return now; });
  json kept = good_record();
  kept["keep"] = true;
  ASSERT_TRUE(record_in(journal, kept).has_value());
  EXPECT_TRUE(journal.keep());
  now += PageJournal::kLongestKeep - std::chrono::seconds(1);
  EXPECT_TRUE(journal.keep());
  now += std::chrono::seconds(1);
  EXPECT_FALSE(journal.keep());
  // Asked again: kept again, for as long.
  ASSERT_TRUE(record_in(journal, kept).has_value());
  EXPECT_TRUE(journal.keep());
  ASSERT_TRUE(record_in(journal, good_record()).has_value());
  EXPECT_FALSE(journal.keep());
}

}  // namespace
