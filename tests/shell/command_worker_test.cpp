#include "shell/command_worker.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include "wait.hpp"

namespace {

using tidex_lib::CallResult;
using tidex_lib::shell::CommandWorker;

// Commands that answer their own name, record the thread they ran on, and
// wait at the gate when the name is "blocked" (counting themselves in).
struct GatedCommands {
  std::latch gate{1};
  std::atomic<int> entered{0};
  std::mutex mutex;
  std::vector<std::string> ran;
  std::vector<QThread*> threads;

  CommandWorker::Commands commands() {
    return [this](std::string_view name, std::string_view /*args*/,
                  tidex_lib::RunContext& /*run*/) -> std::optional<CallResult> {
      {
        const std::lock_guard lock(mutex);
        ran.emplace_back(name);
        threads.push_back(QThread::currentThread());
      }
      ++entered;
      if (name == "blocked") {
        gate.wait();
      }
      if (name == "unknown") {
        return std::nullopt;
      }
      return CallResult(std::string(name));
    };
  }
};

struct Outcome {
  std::string text;  // the result, "(none)" for an unknown name
  QThread* thread;
};

CommandWorker::Done record(std::vector<Outcome>& outcomes) {
  return [&outcomes](std::optional<CallResult> result) {
    outcomes.push_back({result ? result->value_or("(error)") : "(none)", QThread::currentThread()});
  };
}

TEST(CommandWorker, RunsOffTheGuiThreadAndAnswersOnItInArrivalOrder) {
  GatedCommands gated;
  std::vector<Outcome> outcomes;
  {
    CommandWorker worker(gated.commands());
    QSignalSpy busy(&worker, &CommandWorker::busy_changed);
    for (const char* name : {"blocked", "second", "unknown", "fourth"}) {
      worker.submit(name, "{}", record(outcomes));
    }
    ASSERT_TRUE(wait_until([&] { return gated.entered == 1; }));

    // The GUI thread goes on while the first call waits: a timer fires and
    // nothing behind the running call has started or answered.
    bool fired = false;
    QTimer::singleShot(1, [&] { fired = true; });
    ASSERT_TRUE(wait_until([&] { return fired; }));
    EXPECT_EQ(gated.entered, 1);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(worker.busy());

    gated.gate.count_down();
    ASSERT_TRUE(wait_until([&] { return outcomes.size() == 4 && !worker.busy(); }));
    ASSERT_EQ(busy.size(), 2);  // busy once, idle once
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
  }
  ASSERT_EQ(outcomes.size(), 4u);
  const char* expected[] = {"blocked", "second", "(none)", "fourth"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(outcomes[i].text, expected[i]) << i;
    EXPECT_EQ(outcomes[i].thread, QThread::currentThread()) << i;
    EXPECT_NE(gated.threads[i], QThread::currentThread()) << i;
    EXPECT_EQ(gated.threads[i], gated.threads[0]) << "one worker thread";
  }
}

TEST(CommandWorker, ShutDownLetsTheRunningCallEndAndDropsTheRest) {
  GatedCommands gated;
  std::vector<Outcome> outcomes;
  CommandWorker worker(gated.commands());
  QSignalSpy stopped(&worker, &CommandWorker::stopped);
  worker.submit("blocked", "{}", record(outcomes));
  worker.submit("queued", "{}", record(outcomes));
  ASSERT_TRUE(wait_until([&] { return gated.entered == 1; }));

  worker.shut_down();
  worker.submit("late", "{}", record(outcomes));
  // However long the loop turns, the worker does not report stopped while
  // its call is still running.
  for (int turn = 0; turn < 20; ++turn) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_TRUE(stopped.isEmpty());

  gated.gate.count_down();
  ASSERT_TRUE(wait_until([&] { return !stopped.isEmpty(); }));
  ASSERT_EQ(outcomes.size(), 1u);  // the running call still answered
  EXPECT_EQ(outcomes[0].text, "blocked");
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(gated.ran, std::vector<std::string>{"blocked"});
}

TEST(CommandWorker, ShutDownWhenIdleStopsAtTheNextTurn) {
  GatedCommands gated;
  CommandWorker worker(gated.commands());
  QSignalSpy stopped(&worker, &CommandWorker::stopped);
  QSignalSpy busy(&worker, &CommandWorker::busy_changed);
  worker.shut_down();
  worker.shut_down();  // a second request changes nothing
  ASSERT_TRUE(wait_until([&] { return !stopped.isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(stopped.size(), 1);
  EXPECT_TRUE(busy.isEmpty());
}

// The tray's tooltip writes the counts as the page's status line does.
TEST(ProgressText, NamesTheWorkAndGroupsItsCounts) {
  struct Case {
    const char* command;
    std::uint64_t done;
    std::uint64_t total;
    const char* text;
  };
  const Case cases[] = {
      {"organize_files", 12345, 150008, "整理中... 12,345 / 150,008"},
      {"undo_last_operation", 0, 7, "元に戻しています... 0 / 7"},
      {"get_duplicate_preview", 999, 1000, "重複ファイルを確認中... 999 / 1,000"},
      {"delete_new_folders", 1000000, 1234567, "削除中... 1,000,000 / 1,234,567"},
      {"no_such_command", 1, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tidex_lib::shell::progress_text(QString::fromUtf8(c.command), c.done, c.total),
              QString::fromUtf8(c.text))
        << c.command;
  }
  EXPECT_EQ(tidex_lib::shell::grouped_count(18446744073709551615u),
            QStringLiteral("18,446,744,073,709,551,615"));
}

}  // namespace
