// Organising arrivals in the running program: on a real Desktop below the
// suite's temporary HOME, with the real watch, the batches go through the
// command worker in order with the user's commands, undo puts a batch back
// for good, one notification tells the batches gathered, and a Desktop that
// goes ends the watch with an error event.
#include "shell/auto_organizer.hpp"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "contract/shell.hpp"
#include "core/bridge.hpp"
#include "platform/platform.hpp"
#include "shell/command_worker.hpp"
#include "wait.hpp"

namespace {

using namespace std::chrono_literals;
using tidex_lib::shell::AutoOrganizer;
using tidex_lib::shell::CommandWorker;

struct Event {
  std::string name;
  nlohmann::json payload;
};

class AutoOrganizerTest : public ::testing::Test {
 protected:
  AutoOrganizerTest() {
    QDir().mkpath(desktop);
    QObject::connect(&organizer, &AutoOrganizer::opened, [this] { ++opened; });
  }
  ~AutoOrganizerTest() override { release(); }

  static void write(const QString& path, const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // Turns the organising on and waits until the watch has listed the
  // Desktop: what is written after that is an arrival.
  void turn_on() {
    const int before = opened;
    organizer.configure(true, {.prefix = "◇", .excluded = {}});
    ASSERT_TRUE(organizer.watching());
    ASSERT_TRUE(wait_until([&] { return opened > before; }));
  }

  // A user's command as the page submits it; its answer goes into `order`.
  void submit(const std::string& name, const std::string& args = "{}") {
    worker.submit(name, args, [this, name](std::optional<tidex_lib::CallResult> result) {
      order.push_back(name + "=" + (result && *result ? **result : std::string("failed")));
    });
  }

  // Holds the worker in a command until release().
  void hold() { submit("hold"); }
  void release() {
    if (!released) {
      released = true;
      gate.set_value();
    }
  }

  std::size_t count(std::string_view prefix) const {
    return static_cast<std::size_t>(std::ranges::count_if(
        order, [&](const std::string& entry) { return entry.starts_with(prefix); }));
  }

  const QString desktop = QDir::homePath() + "/Desktop";
  tidex_lib::platform::Platform& os = tidex_lib::platform::system_platform();
  std::shared_ptr<tidex_lib::state::AppState> state =
      std::make_shared<tidex_lib::state::AppState>();
  std::promise<void> gate;
  std::shared_future<void> gate_open = gate.get_future().share();
  bool released = false;
  int opened = 0;
  int watching = 0;
  CommandWorker worker{[this](std::string_view name, std::string_view args,
                              tidex_lib::RunContext& run) -> std::optional<tidex_lib::CallResult> {
    if (name == "hold") {
      gate_open.wait();
      return tidex_lib::CallResult(std::string("null"));
    }
    return tidex_lib::dispatch(os, *state, run, name, args);
  }};
  // What came back, in order: the user's commands' answers and the events.
  std::vector<std::string> order;
  std::vector<QString> notices;
  // A short settle period; the suite waits for outcomes, never for a time.
  AutoOrganizer organizer{
      os,
      state,
      worker,
      {.send =
           [this](std::string_view name, std::string_view payload) {
             if (name == "auto:watching") {
               ++watching;  // the state, counted apart from the batches
               return;
             }
             // When the batch ended is a time of its own, and its record an
             // id of the history's: checked, then left out. A batch that
             // moved files names its record.
             std::string text(payload);
             static const std::regex at(R"(,"at":(\d+)(,"batch":\d+)?\})");
             std::smatch found;
             if (std::regex_search(text, found, at)) {
               const auto ms = std::stoll(found[1].str());
               EXPECT_LE(std::abs(QDateTime::currentMSecsSinceEpoch() - ms), 60'000);
               EXPECT_EQ(found[2].matched, text.find("\"moved\":0,") == std::string::npos) << text;
               text = std::regex_replace(text, at, "}");
             }
             order.push_back(std::string(name) + "=" + text);
           },
       .notify = [this](const QString&, const QString& body) { notices.push_back(body); }},
      100ms,
      1000ms,
      200ms};
};

TEST_F(AutoOrganizerTest, BatchesRunOnTheWorkerInOrderWithTheUsersCommands) {
  write(desktop + "/old.txt", "was there");
  turn_on();

  // The worker is busy with a command of the user's: two arrivals settle
  // one after the other and wait behind it, and a command comes after them.
  hold();
  write(desktop + "/report.pdf", "pdf");
  ASSERT_TRUE(wait_until([&] { return worker.pending() == 2; }));
  write(desktop + "/photo.png", "png");
  ASSERT_TRUE(wait_until([&] { return worker.pending() == 3; }));
  submit("undo_last_operation");
  EXPECT_TRUE(QFile::exists(desktop + "/report.pdf"));  // not moved beside the worker
  release();
  ASSERT_TRUE(wait_until([&] { return order.size() == 4; }));
  const std::string one = R"(auto:organized={"moved":1,"failed":0,"errors":[]})";
  EXPECT_EQ(order, (std::vector<std::string>{"hold=null", one, one, "undo_last_operation=1"}));
  // The undo took the newest batch back; the other stays organised, and
  // what was there before stays where it was.
  EXPECT_TRUE(QFile::exists(desktop + "/◇PDF/report.pdf"));
  EXPECT_TRUE(QFile::exists(desktop + "/photo.png"));
  EXPECT_TRUE(QFile::exists(desktop + "/old.txt"));

  // Both batches ended together: one notification tells both.
  ASSERT_TRUE(wait_until([&] { return !notices.empty(); }));
  EXPECT_EQ(
      notices,
      (std::vector<QString>{QStringLiteral("自動整理: 2 個のファイルを拡張子別に移動しました。")}));

  // The file undo put back is no arrival: a later one is organised and it
  // is not (it would have settled first).
  write(desktop + "/notes.md", "md");
  ASSERT_TRUE(wait_until([&] { return count("auto:organized") == 3; }));
  EXPECT_EQ(order.back(), one);
  EXPECT_TRUE(QFile::exists(desktop + "/◇MD/notes.md"));
  EXPECT_TRUE(QFile::exists(desktop + "/photo.png"));
}

// A target that cannot be used (a file stands at its name): the files stay
// pending, one notification and one event tell of each once with the
// reason, the retries say nothing more, and the files go once it is freed.
TEST_F(AutoOrganizerTest, FailuresAreToldOnceAndTheFilesGoOnceTheyCan) {
  write(desktop + "/◇TXT", "a file where the folder should be");
  turn_on();
  write(desktop + "/a.txt", "a");
  write(desktop + "/b.txt", "b");
  ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }));
  const std::string first = (desktop + "/a.txt").toStdString();
  const std::string second = (desktop + "/b.txt").toStdString();
  const QString reason = QStringLiteral(": 移動先にできません: ") + desktop +
                         QStringLiteral("/◇TXT（フォルダではありません）");
  // The two may have settled in one batch or in two.
  std::uint64_t moved = 0;
  std::uint64_t failed = 0;
  std::vector<std::string> errors;
  for (const std::string& entry : order) {
    const auto payload = nlohmann::json::parse(entry.substr(entry.find('=') + 1));
    moved += payload["moved"].get<std::uint64_t>();
    failed += payload["failed"].get<std::uint64_t>();
    for (const auto& error : payload["errors"]) {
      errors.push_back(error.get<std::string>());
    }
  }
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(failed, 2u);
  ASSERT_EQ(errors.size(), 2u);
  // Arrival order is the system's: either file may come first.
  const bool a_first = errors[0].starts_with(first);
  EXPECT_EQ(errors, (std::vector<std::string>{(a_first ? first : second) + reason.toStdString(),
                                              (a_first ? second : first) + reason.toStdString()}));
  EXPECT_EQ(notices.back(), QStringLiteral("2 個のファイルを整理できませんでした\n") +
                                QString::fromStdString(errors[0]));
  // Tried again after 1 s and 2 s: nothing new is told.
  const std::size_t events = order.size();
  wait_until([] { return false; }, 3500);
  EXPECT_EQ(order.size(), events);
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_TRUE(QFile::exists(desktop + "/a.txt"));

  ASSERT_TRUE(QFile::remove(desktop + "/◇TXT"));
  ASSERT_TRUE(wait_until([&] { return order.size() > events; }, 10000));
  EXPECT_EQ(order.back(), R"(auto:organized={"moved":2,"failed":0,"errors":[]})");
  EXPECT_TRUE(QFile::exists(desktop + "/◇TXT/a.txt"));
  EXPECT_TRUE(QFile::exists(desktop + "/◇TXT/b.txt"));
}

TEST_F(AutoOrganizerTest, OffStopsTheWatchAndOnAgainStartsOne) {
  turn_on();
  organizer.configure(false, {});
  EXPECT_FALSE(organizer.watching());
  write(desktop + "/left.txt", "stays");  // written while off
  turn_on();                              // there when watching started again
  write(desktop + "/new.txt", "new");
  ASSERT_TRUE(wait_until([&] { return count("auto:organized") == 1; }));
  EXPECT_TRUE(QFile::exists(desktop + "/left.txt"));
  EXPECT_TRUE(QFile::exists(desktop + "/◇TXT/new.txt"));
}

TEST_F(AutoOrganizerTest, ADesktopThatGoesEndsTheWatchWithAnError) {
  turn_on();
  ASSERT_TRUE(QDir().rename(desktop, desktop + ".away"));
  ASSERT_TRUE(wait_until([&] { return count("auto:stopped") == 1; }));
  EXPECT_FALSE(organizer.watching());
  const auto payload = nlohmann::json::parse(order.back().substr(order.back().find('=') + 1));
  ASSERT_TRUE(payload.contains("error") && payload["error"].is_string());
  EXPECT_FALSE(payload["error"].get<std::string>().empty());

  // The Desktop is back and the page configures again: watching resumes.
  ASSERT_TRUE(QDir().rename(desktop + ".away", desktop));
  turn_on();
  write(desktop + "/back.txt", "back");
  ASSERT_TRUE(wait_until([&] { return count("auto:organized") == 1; }));
  EXPECT_TRUE(QFile::exists(desktop + "/◇TXT/back.txt"));
}

// A Desktop moved away and back while watching: one notification names the
// problem, the page hears that watching waits, and watching resumes by
// itself once the Desktop is back.
TEST_F(AutoOrganizerTest, ADesktopThatGoesAndComesBackIsWatchedAgain) {
  turn_on();
  ASSERT_EQ(watching, 1);
  ASSERT_TRUE(QDir().rename(desktop, desktop + ".away"));
  ASSERT_TRUE(wait_until([&] { return count("auto:stopped") >= 1; }));
  ASSERT_TRUE(wait_until([&] { return organizer.waiting(); }));
  // Looked for again several times meanwhile, told once.
  wait_until([] { return false; }, 1000);
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral(
                         "自動整理を待機しています: デスクトップディレクトリが見つかりません")}));
  EXPECT_EQ(count("auto:stopped"), 1u);

  ASSERT_TRUE(QDir().rename(desktop + ".away", desktop));
  ASSERT_TRUE(wait_until([&] { return watching == 2; }));
  EXPECT_FALSE(organizer.waiting());
  write(desktop + "/back.txt", "back");
  ASSERT_TRUE(wait_until([&] { return count("auto:organized") == 1; }));
  EXPECT_TRUE(QFile::exists(desktop + "/◇TXT/back.txt"));
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(AutoOrganizerTest, NoDesktopEndsTheWatchAtOnceWithAnError) {
  ASSERT_TRUE(QDir(desktop).removeRecursively());
  organizer.configure(true, {.prefix = "◇", .excluded = {}});
  ASSERT_TRUE(wait_until([&] { return count("auto:stopped") == 1; }));
  EXPECT_FALSE(organizer.watching());
  EXPECT_EQ(opened, 0);
}

// Two batches' payloads folded into one, as a page away for long hears of
// the batches before the newest few.
TEST(AutoOrganizerPayloads, FoldedBatchesSumTheirFilesAndKeepTheFirstTexts) {
  const std::string older =
      R"({"moved":3,"failed":2,"errors":["a: x","b: x","c: x","d: x"],"at":100})";
  const std::string newer = R"({"moved":1,"failed":5,"errors":["e: y","f: y"],"at":200})";
  EXPECT_EQ(
      nlohmann::json::parse(AutoOrganizer::fold_organized(older, newer)),
      nlohmann::json::parse(
          R"({"moved":4,"failed":7,"errors":["a: x","b: x","c: x","d: x","e: y"],"at":200})"));
}

// The record a batch's entry opens to: the batch's own, kept when the other
// batch folded with it moved nothing, dropped when both moved files (one
// record holds one batch's moves).
TEST(AutoOrganizerPayloads, APayloadNamesTheRecordOfTheBatchThatMadeItsMoves) {
  tidex_lib::auto_organize::BatchOutcome outcome;
  outcome.moved = 2;
  outcome.record = 17;
  EXPECT_EQ(nlohmann::json::parse(AutoOrganizer::organized_payload(outcome, 5)),
            nlohmann::json::parse(R"({"moved":2,"failed":0,"errors":[],"at":5,"batch":17})"));
  outcome = {};
  outcome.failed = 1;
  EXPECT_FALSE(
      nlohmann::json::parse(AutoOrganizer::organized_payload(outcome, 5)).contains("batch"));

  const std::string moved = R"({"moved":2,"failed":0,"errors":[],"at":100,"batch":4})";
  const std::string failed = R"({"moved":0,"failed":1,"errors":["a: x"],"at":200})";
  const std::string other = R"({"moved":1,"failed":0,"errors":[],"at":300,"batch":6})";
  EXPECT_EQ(nlohmann::json::parse(AutoOrganizer::fold_organized(moved, failed))["batch"], 4);
  EXPECT_EQ(nlohmann::json::parse(AutoOrganizer::fold_organized(failed, other))["batch"], 6);
  EXPECT_FALSE(
      nlohmann::json::parse(AutoOrganizer::fold_organized(moved, other)).contains("batch"));
}

}  // namespace
