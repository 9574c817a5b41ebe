#include "shell/page_journal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using tidex_lib::shell::HistoryLine;
using tidex_lib::shell::PageJournal;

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
  ASSERT_TRUE(journal.record(good_record()).has_value());
  EXPECT_EQ(journal.history(),
            (std::vector<HistoryLine>{{"10:00:01", "b"}, {"09:59:59", "a"}}));  // newest first
  const json back = json::parse(journal.read());
  EXPECT_EQ(back,
            (json{{"status", "待機中"}, {"view", "main"}, {"history", good_record()["history"]}}));

  // Texts the page may write come back byte for byte.
  json odd = good_record();
  odd["status"] = "エラー: \"◇PDF/a\\b\"\n\t\x01 \u202e";
  odd["history"] = json::array();
  ASSERT_TRUE(journal.record(odd).has_value());
  EXPECT_EQ(json::parse(journal.read())["status"], odd["status"]);
  EXPECT_TRUE(journal.history().empty());
}

TEST(PageJournal, KeepsTheAutomaticMarkOfAnEntry) {
  PageJournal journal;
  json record = good_record();
  record["history"][0]["auto"] = true;
  record["history"][1]["auto"] = false;
  ASSERT_TRUE(journal.record(record).has_value());
  EXPECT_EQ(journal.history(),
            (std::vector<HistoryLine>{{"10:00:01", "b", true}, {"09:59:59", "a"}}));
  const json back = json::parse(journal.read());
  EXPECT_EQ(back["history"], json::array({json{{"time", "10:00:01"}, {"msg", "b"}, {"auto", true}},
                                          entry("09:59:59", "a")}));

  record["history"][0]["auto"] = "yes";
  EXPECT_EQ(journal.record(record).error(), "history: `auto` must be a boolean");
  EXPECT_EQ(journal.history().front().automatic, true);  // the previous record stays
}

// The element that had the focus comes back with the rest; a record without
// one (or with none) forgets the one before.
TEST(PageJournal, KeepsWhichElementHadTheFocus) {
  PageJournal journal;
  json record = good_record();
  record["focus"] = "button|内容で分類|0";
  ASSERT_TRUE(journal.record(record).has_value());
  EXPECT_EQ(json::parse(journal.read())["focus"], "button|内容で分類|0");
  for (const json& none : {json(""), json()}) {
    record = good_record();
    if (none.is_string()) {
      record["focus"] = none;
    }
    ASSERT_TRUE(journal.record(record).has_value());
    EXPECT_FALSE(json::parse(journal.read()).contains("focus"));
  }
}

TEST(PageJournal, RefusesMalformedRecordsAndKeepsThePreviousOne) {
  const std::string too_long(PageJournal::kMaxTextBytes + 1, 'x');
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
      {"entry msg too long", with("history", json::array({entry("09:00:00", too_long)}))},
      {"focus a number", with("focus", 1)},
      {"focus null", with("focus", json())},
      {"focus too long", with("focus", too_long)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageJournal journal;
    json first = good_record();
    first["view"] = "settings";
    ASSERT_TRUE(journal.record(first).has_value());
    const std::string before = journal.read();
    const auto recorded = journal.record(c.record);
    ASSERT_FALSE(recorded.has_value());
    EXPECT_FALSE(recorded.error().empty());
    EXPECT_EQ(journal.read(), before);
  }

  // The limits themselves are accepted.
  PageJournal journal;
  full_history.erase(full_history.end() - 1);
  json at_limits = good_record();
  at_limits["history"] = full_history;
  at_limits["status"] = std::string(PageJournal::kMaxTextBytes, 'y');
  EXPECT_TRUE(journal.record(at_limits).has_value());
  EXPECT_EQ(journal.history().size(), PageJournal::kMaxHistory);
}

// A page that asks to be kept and never takes it back is kept for a while,
// not for ever: a page may hang, or forget.
TEST(PageJournal, AnAskToBeKeptEndsAfterAWhile) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  PageJournal journal([&] { return now; });
  json kept = good_record();
  kept["keep"] = true;
  ASSERT_TRUE(journal.record(kept).has_value());
  EXPECT_TRUE(journal.keep());
  now += PageJournal::kLongestKeep - std::chrono::seconds(1);
  EXPECT_TRUE(journal.keep());
  now += std::chrono::seconds(1);
  EXPECT_FALSE(journal.keep());
  // Asked again: kept again, for as long.
  ASSERT_TRUE(journal.record(kept).has_value());
  EXPECT_TRUE(journal.keep());
  ASSERT_TRUE(journal.record(good_record()).has_value());
  EXPECT_FALSE(journal.keep());
}

}  // namespace
