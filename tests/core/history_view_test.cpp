// Reading the history's records through the bridge: the ids that each run's
// record gets and tells, the rows of a record page by page, the search
// across records, the records of deletions and what is kept of them.
#include "core/commands/history_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "platform/names.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tidex_test::FaultPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;

// What a run tells its caller of records, in order, with the failure note.
class Told : public RunContext {
 public:
  bool stop_requested() override { return false; }
  void progress(std::uint64_t, std::uint64_t) override {}
  void history_recorded(std::uint64_t id, RecordKind kind, std::uint64_t count) override {
    notes.push_back((kind == RecordKind::kMoves ? "moves " : "deletions ") + std::to_string(id) +
                    " " + std::to_string(count));
    ids.push_back(id);
  }
  void recorded_before_failure(std::uint64_t moves) override {
    notes.push_back("failed after " + std::to_string(moves));
  }
  std::vector<std::string> notes;
  std::vector<std::uint64_t> ids;
};

class HistoryView : public ::testing::Test {
 protected:
  // The call's reply as JSON; a failure fails the test.
  json call(std::string_view name, const json& args = json::object()) {
    auto reply = dispatch(os, state, told, name, args.dump());
    EXPECT_TRUE(reply && *reply) << name << ": " << (reply && !*reply ? reply->error() : "");
    return reply && *reply ? json::parse(**reply) : json();
  }
  std::string failure(std::string_view name, std::string_view args) {
    auto reply = dispatch(os, state, told, name, args);
    EXPECT_TRUE(reply && !*reply) << name << " " << args;
    return reply && !*reply ? reply->error() : "";
  }
  json rows(std::uint64_t batch, std::uint64_t first, std::uint64_t count) {
    return call("get_history_rows", {{"batch", batch}, {"first", first}, {"count", count}});
  }
  json search_rows(std::uint64_t batch, const std::string& text) {
    return call("get_history_rows",
                {{"batch", batch}, {"first", 0}, {"count", 1000}, {"text", text}});
  }
  // The file names of a reply's rows.
  static std::vector<std::string> names(const json& reply) {
    std::vector<std::string> out;
    for (const json& row : reply["rows"]) {
      out.push_back(row["filename"]);
    }
    return out;
  }
  std::uint64_t organize() {
    told.ids.clear();
    call("organize_files", {{"prefix", "◇"}, {"excluded", json::array()}});
    EXPECT_EQ(told.ids.size(), 1u);
    return told.ids.empty() ? 0 : told.ids.back();
  }

  TempHome home;
  TestSystemPlatform os;
  state::AppState state;
  Told told;
};

TEST_F(HistoryView, EachRunTellsItsRecordWhoseRowsSayWhereEachEntryWent) {
  for (const char* name : {"a.txt", "b.txt", "c.pdf"}) {
    home.file(name);
  }
  home.file("◇TXT/b.txt", "there before");
  const std::uint64_t batch = organize();
  EXPECT_EQ(told.notes, std::vector<std::string>{"moves " + std::to_string(batch) + " 3"});
  const json reply = rows(batch, 0, 10);
  EXPECT_EQ(reply["kind"], "moves");
  EXPECT_EQ(reply["total"], 3);
  ASSERT_EQ(reply["rows"].size(), 3u);
  const std::string desktop = path_text(home.desktop());
  for (std::size_t i = 0; i < 3; ++i) {
    const json& row = reply["rows"][i];
    EXPECT_EQ(row["index"], i);
    EXPECT_EQ(row["from"], desktop);
    const std::string folder = row["filename"] == "c.pdf" ? "◇PDF" : "◇TXT";
    EXPECT_EQ(row["to"], path_text(home.desktop() / tidex_test::name_path(folder)));
    // A taken name: the row says the name the entry has now, and it is there.
    if (row["filename"] == "b.txt") {
      ASSERT_TRUE(row.contains("new_name"));
      EXPECT_TRUE(tidex_test::entry_exists(home.at("◇TXT/" + row["new_name"].get<std::string>())));
    } else {
      EXPECT_FALSE(row.contains("new_name"));
    }
  }
  // Nothing moved: no record, nothing told.
  told.notes.clear();
  call("organize_files", {{"prefix", "◇"}, {"excluded", json::array()}});
  EXPECT_TRUE(told.notes.empty());
}

TEST_F(HistoryView, PagesAreCutAtTheRecordsEnds) {
  for (int i = 0; i < 7; ++i) {
    home.file("f" + std::to_string(i) + ".txt");
  }
  const std::uint64_t batch = organize();
  struct Case {
    std::uint64_t first, count;
    std::vector<int> indices;
  };
  for (const Case& c : std::vector<Case>{{0, 3, {0, 1, 2}},
                                         {5, 3, {5, 6}},
                                         {6, 1000, {6}},
                                         {7, 10, {}},
                                         {1000000, 1000, {}},
                                         {2, 0, {}},
                                         {0, 1000, {0, 1, 2, 3, 4, 5, 6}}}) {
    const json reply = rows(batch, c.first, c.count);
    std::vector<int> indices;
    for (const json& row : reply["rows"]) {
      indices.push_back(row["index"]);
    }
    EXPECT_EQ(indices, c.indices) << c.first << "+" << c.count;
    EXPECT_EQ(reply["total"], 7);
  }
  // With a text, the pages are of the matching rows and keep each row's place.
  const json two =
      call("get_history_rows", {{"batch", batch}, {"first", 1}, {"count", 1}, {"text", "F"}});
  EXPECT_EQ(two["total"], 7);
  ASSERT_EQ(two["rows"].size(), 1u);
  EXPECT_EQ(two["rows"][0]["index"], 1);
  const json all = rows(batch, 0, 10);
  const json one = search_rows(batch, "f5");
  EXPECT_EQ(one["total"], 1);
  for (const json& row : all["rows"]) {
    if (row["filename"] == "f5.txt") {
      EXPECT_EQ(one["rows"][0], row);
    }
  }
}

TEST_F(HistoryView, AnUndoneRecordIsGoneAndItsIdIsNeverGivenAgain) {
  home.file("a.txt");
  const std::uint64_t first = organize();
  home.file("b.txt");
  const std::uint64_t second = organize();
  EXPECT_GT(second, first);
  EXPECT_EQ(call("undo_last_operation"), 1);
  EXPECT_TRUE(rows(second, 0, 10).is_null());
  EXPECT_EQ(call("find_in_history", {{"text", "b.txt"}}), json::array());
  EXPECT_EQ(names(rows(first, 0, 10)), std::vector<std::string>{"a.txt"});
  home.file("c.txt");
  const std::uint64_t third = organize();
  EXPECT_GT(third, second);
  EXPECT_TRUE(rows(second, 0, 10).is_null());
  // b.txt came back with the undo and went again with c.txt.
  std::vector<std::string> again = names(rows(third, 0, 10));
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, (std::vector<std::string>{"b.txt", "c.txt"}));
  // No record was ever made under these.
  EXPECT_TRUE(rows(0, 0, 10).is_null());
  EXPECT_TRUE(rows(third + 1, 0, 10).is_null());
}

TEST_F(HistoryView, AnUndoStoppedPartWayLeavesTheRestUnderTheSameId) {
  for (int i = 0; i < 4; ++i) {
    home.file("f" + std::to_string(i) + ".txt");
  }
  const std::uint64_t batch = organize();
  // The third move back fails: something new stands at its former place.
  const json moved = rows(batch, 0, 10);
  home.file(moved["rows"][2]["filename"].get<std::string>(), "new");
  failure("undo_last_operation", "{}");
  const json rest = rows(batch, 0, 10);
  EXPECT_EQ(rest["total"], 2);
  EXPECT_EQ(names(rest),
            (std::vector<std::string>{moved["rows"][2]["filename"], moved["rows"][3]["filename"]}));
}

TEST_F(HistoryView, SearchFoldsCaseAndWidthTheSameInBothCommands) {
  for (const char* name :
       {"Report.PDF", "ｒｅｐｏｒｔ２.txt", "ÄRGER.txt", "straße.txt", "memo.txt", "ΣΟΦΙΑ.txt"}) {
    home.file(name);
  }
  const std::uint64_t batch = organize();
  struct Case {
    const char* text;
    std::vector<std::string> found;
  };
  for (const Case& c : std::vector<Case>{
           {"report", {"Report.PDF", "ｒｅｐｏｒｔ２.txt"}},
           {"ＲＥＰＯＲＴ", {"Report.PDF", "ｒｅｐｏｒｔ２.txt"}},
           {"report2", {"ｒｅｐｏｒｔ２.txt"}},
           {".pdf", {"Report.PDF"}},
           {"ärger", {"ÄRGER.txt"}},
           {"σοφια", {"ΣΟΦΙΑ.txt"}},
           {"ß", {"straße.txt"}},
           // Simple case folding keeps ß one letter.
           {"STRASSE", {}},
           {"", {}},
           {"nothing", {}},
       }) {
    std::vector<std::string> found = names(search_rows(batch, c.text));
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.found;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.text;
    const json matches = call("find_in_history", {{"text", c.text}});
    if (expected.empty()) {
      EXPECT_EQ(matches, json::array()) << c.text;
    } else {
      EXPECT_EQ(matches, json::parse("[{\"batch\":" + std::to_string(batch) +
                                     ",\"count\":" + std::to_string(expected.size()) + "}]"))
          << c.text;
    }
  }
}

TEST_F(HistoryView, FindsAcrossRecordsNewestFirst) {
  home.file("plan.txt");
  const std::uint64_t first = organize();
  home.file("plan (1).txt");
  home.file("Plan-b.md");
  const std::uint64_t second = organize();
  home.file("other.txt");
  organize();
  EXPECT_EQ(call("find_in_history", {{"text", "PLAN"}}),
            json::parse("[{\"batch\":" + std::to_string(second) +
                        ",\"count\":2},{\"batch\":" + std::to_string(first) + ",\"count\":1}]"));
}

TEST_F(HistoryView, OddNamesReadAsTheBridgeShowsPaths) {
  if (auto why = tidex_test::invalid_names_unavailable()) {
    GTEST_SKIP() << *why;
  }
  home.file(
      "bad\xff"
      "name.txt");
  home.file("tab\there \"quoted\".txt");
  const std::uint64_t batch = organize();
  std::vector<std::string> found = names(rows(batch, 0, 10));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{"bad\xEF\xBF\xBDname.txt", "tab\there \"quoted\".txt"}));
  EXPECT_EQ(names(search_rows(batch, "BADNAME")), std::vector<std::string>{});
  EXPECT_EQ(names(search_rows(batch, "bad\xEF\xBF\xBDname")),
            std::vector<std::string>{"bad\xEF\xBF\xBDname.txt"});
  EXPECT_EQ(names(search_rows(batch, "\"QUOTED\"")),
            std::vector<std::string>{"tab\there \"quoted\".txt"});
}

TEST_F(HistoryView, DeletionsAreRecordedButNeverUndone) {
  home.file("keep.txt");
  const std::uint64_t moves = organize();
  home.file("a.txt", "same");
  home.file("a (1).txt", "same");
  home.folder("新しいフォルダー");
  home.folder("新しいフォルダー (2)");
  told.notes.clear();
  EXPECT_EQ(call("delete_duplicate_files", {{"excluded", json::array()}}), 1);
  EXPECT_EQ(call("delete_new_folders", {{"excluded", json::array()}}), 2);
  ASSERT_EQ(told.ids.size(), 3u);
  EXPECT_EQ(told.notes,
            (std::vector<std::string>{"deletions " + std::to_string(told.ids[1]) + " 1",
                                      "deletions " + std::to_string(told.ids[2]) + " 2"}));
  const json copies = rows(told.ids[1], 0, 10);
  EXPECT_EQ(copies["kind"], "deletions");
  EXPECT_EQ(copies["rows"], json::parse("[{\"index\":0,\"filename\":\"a (1).txt\",\"from\":" +
                                        json(path_text(home.desktop())).dump() + ",\"to\":\"\"}]"));
  std::vector<std::string> folders = names(rows(told.ids[2], 0, 10));
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"新しいフォルダー", "新しいフォルダー (2)"}));
  EXPECT_EQ(call("find_in_history", {{"text", "フォルダー (2"}}),
            json::parse("[{\"batch\":" + std::to_string(told.ids[2]) + ",\"count\":1}]"));
  // Undo takes the moves back, not the deletions, which stay on record.
  EXPECT_EQ(call("undo_last_operation"), 1);
  EXPECT_TRUE(tidex_test::entry_exists(home.at("keep.txt")));
  EXPECT_TRUE(rows(moves, 0, 10).is_null());
  EXPECT_EQ(rows(told.ids[2], 0, 10)["total"], 2);
  // Nothing deleted: no record.
  told.notes.clear();
  call("delete_new_folders", {{"excluded", json::array()}});
  EXPECT_TRUE(told.notes.empty());
}

#ifndef _WIN32
// Emptying the trash records where its entries stood before they were
// trashed (the recycle bin through PowerShell tells nothing of them).
TEST_F(HistoryView, EmptyingTheTrashRecordsWhereItsEntriesStood) {
  const fs::path trash = home.home() / ".local/share/Trash";
  home.file("keep.txt");
  fs::create_directories(trash / "files");
  fs::create_directories(trash / "info");
  std::ofstream(trash / "files/plan.pdf") << "p";
  std::ofstream(trash / "info/plan.pdf.trashinfo")
      << "[Trash Info]\nPath=" << (home.home() / "書類").string() << "/plan.pdf\n";
  std::ofstream(trash / "files/note.txt") << "n";
  told.notes.clear();
  EXPECT_EQ(call("empty_recycle_bin"), 2);
  ASSERT_EQ(told.ids.size(), 1u);
  EXPECT_EQ(told.notes,
            std::vector<std::string>{"deletions " + std::to_string(told.ids[0]) + " 2"});
  json found = rows(told.ids[0], 0, 10);
  EXPECT_EQ(found["kind"], "deletions");
  std::vector<std::string> places;
  for (const json& row : found["rows"]) {
    places.push_back(row["from"].get<std::string>() + " " + row["filename"].get<std::string>() +
                     " [" + row["to"].get<std::string>() + "]");
  }
  std::sort(places.begin(), places.end());
  std::vector<std::string> expected = {(home.home() / "書類").string() + " plan.pdf []",
                                       (trash / "files").string() + " note.txt []"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(places, expected);
  EXPECT_EQ(call("find_in_history", {{"text", "PLAN"}}),
            json::parse("[{\"batch\":" + std::to_string(told.ids[0]) + ",\"count\":1}]"));
  // An empty trash: nothing recorded.
  told.notes.clear();
  EXPECT_EQ(call("empty_recycle_bin"), 0);
  EXPECT_TRUE(told.notes.empty());
}
#endif

TEST_F(HistoryView, AFailurePartWayTellsTheRecordBeforeTheFailure) {
  for (int i = 0; i < 5; ++i) {
    home.file("f" + std::to_string(i) + ".txt");
  }
  FaultPlatform faulty(os);
  faulty.fail({FaultPlatform::Call::kRename, 2}, platform::OsError(tidex_test::kAccessDenied.code));
  auto reply = dispatch(faulty, state, told, "organize_files", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(reply && !*reply);
  ASSERT_EQ(told.ids.size(), 1u);
  const json recorded = rows(told.ids[0], 0, 10);
  const std::uint64_t moved = recorded["total"];
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, 5u);
  EXPECT_EQ(told.notes, (std::vector<std::string>{
                            "moves " + std::to_string(told.ids[0]) + " " + std::to_string(moved),
                            "failed after " + std::to_string(moved)}));
}

// A removal that fails ends delete_new_folders with its error; what it
// removed before is on record all the same, told before the error.
TEST_F(HistoryView, DeletionsBeforeAFailureAreRecorded) {
  home.folder("新しいフォルダー");
  home.folder("新しいフォルダー (2)");
  home.folder("新しいフォルダー (3)");
  FaultPlatform faulty(os);
  faulty.fail({FaultPlatform::Call::kRemoveFolder, 2},
              platform::OsError(tidex_test::kAccessDenied.code));
  auto reply = dispatch(faulty, state, told, "delete_new_folders", R"({"excluded":[]})");
  ASSERT_TRUE(reply && !*reply) << (reply && *reply ? **reply : "");
  ASSERT_EQ(told.ids.size(), 1u);
  EXPECT_EQ(told.notes,
            std::vector<std::string>{"deletions " + std::to_string(told.ids[0]) + " 1"});
  const json kept = rows(told.ids[0], 0, 10);
  ASSERT_EQ(kept["total"], 1);
  EXPECT_FALSE(tidex_test::entry_exists(home.at(kept["rows"][0]["filename"].get<std::string>())));
}

TEST_F(HistoryView, DeletionRecordsAreKeptOnlyAmongTheNewestRecords) {
  home.file("first.txt");
  const std::uint64_t oldest_moves = organize();
  state::History& history = state.history;
  std::vector<std::uint64_t> deletions;
  for (int i = 0; i < 60; ++i) {
    state::DeletionBatch batch(home.desktop());
    batch.add(native_name("gone" + std::to_string(i)));
    deletions.push_back(*history.append(std::move(batch)));
  }
  EXPECT_EQ(history.records(), state::History::kMaxDeletionRecordRank + 1);
  // The 10 oldest deletion records went; the batch of moves stays for undo.
  EXPECT_TRUE(rows(deletions[9], 0, 1).is_null());
  EXPECT_FALSE(rows(deletions[10], 0, 1).is_null());
  EXPECT_EQ(rows(oldest_moves, 0, 1)["total"], 1);
  // Newer batches of moves push deletion records out as well.
  for (int i = 0; i < 5; ++i) {
    home.file("n" + std::to_string(i) + ".txt");
    organize();
  }
  EXPECT_TRUE(rows(deletions[14], 0, 1).is_null());
  EXPECT_FALSE(rows(deletions[15], 0, 1).is_null());
  EXPECT_EQ(history.records(), state::History::kMaxDeletionRecordRank + 1);
  // A history that keeps nothing records nothing and tells nothing.
  history.keep(false);
  EXPECT_EQ(history.records(), 0u);
  home.file("late.txt");
  told.ids.clear();
  call("organize_files", {{"prefix", "◇"}, {"excluded", json::array()}});
  EXPECT_TRUE(told.ids.empty());
}

TEST_F(HistoryView, BadArgumentsAreNamed) {
  struct Case {
    const char* args;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"batch":1,"first":0,"count":1001})",
            "invalid args `count` for command `get_history_rows`: invalid value: integer `1001`, "
            "expected at most 1000"},
           {R"({"batch":-1,"first":0,"count":1})",
            "invalid args `batch` for command `get_history_rows`: invalid type: integer `-1`, "
            "expected a count"},
           {R"({"batch":"1","first":0,"count":1})",
            "invalid args `batch` for command `get_history_rows`: invalid type: string \"1\", "
            "expected a count"},
           {R"({"batch":1.5,"first":0,"count":1})",
            "invalid args `batch` for command `get_history_rows`: invalid type: floating point "
            "`1.5`, expected a count"},
           {R"({"batch":1,"count":1})",
            "invalid args `first` for command `get_history_rows`: command get_history_rows "
            "missing required key first"},
           {R"({"batch":1,"first":0,"count":1,"text":7})",
            "invalid args `text` for command `get_history_rows`: invalid type: integer `7`, "
            "expected a string"},
       }) {
    EXPECT_EQ(failure("get_history_rows", c.args), c.error) << c.args;
  }
  EXPECT_EQ(failure("find_in_history", "{\"text\":\"" + std::string(1025, 'a') + "\"}"),
            "invalid args `text` for command `find_in_history`: invalid length 1025, expected a "
            "string of at most 1024 bytes");
}

TEST_F(HistoryView, ARowsPlaceIsWhereTheRunLeftIt) {
  home.file("a.txt");
  const std::uint64_t batch = organize();
  const auto place = history_row_place(state.history, batch, 0);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->entry, home.at("◇TXT/a.txt"));
  EXPECT_EQ(place->folder, home.at("◇TXT"));
  EXPECT_FALSE(history_row_place(state.history, batch, 1));
  EXPECT_FALSE(history_row_place(state.history, batch + 1, 0));
  home.folder("新しいフォルダー");
  told.ids.clear();
  call("delete_new_folders", {{"excluded", json::array()}});
  const auto deleted = history_row_place(state.history, told.ids.at(0), 0);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->kind, RecordKind::kDeletions);
  EXPECT_EQ(deleted->entry, home.at("新しいフォルダー"));
  EXPECT_EQ(deleted->folder, home.desktop());
}

}  // namespace
}  // namespace tidex_lib::commands
