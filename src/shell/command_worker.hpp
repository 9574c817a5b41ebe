#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/run_context.hpp"
#include "core/bridge.hpp"
#include "shell/transport.hpp"

// The program's commands run on a thread of their own, so that the window,
// the tray and the page never wait for file work.
namespace tidex_lib::shell {

// Runs calls on its own thread, one at a time in the order of submit(), and
// hands each outcome to its `done` on the thread that made the worker (the
// GUI thread), in that same order. What the commands keep between calls (the
// history of moves) lives in `commands` and is touched only on the worker's
// thread. Each call runs watched: its progress comes to the GUI thread as
// progress(), and request_stop() stops it between two entries.
class CommandWorker : public QObject {
  Q_OBJECT

 public:
  // One call, watched by `run`: nothing when `name` is no command.
  using Commands = std::function<std::optional<CallResult>(
      std::string_view name, std::string_view args_json, RunContext& run)>;
  using Done = std::function<void(std::optional<CallResult>)>;

  // Runs on the worker's thread after each call and task, before its outcome
  // is handed over: where what the calls keep can be looked at.
  using AfterEach = std::function<void()>;

  explicit CommandWorker(Commands commands, AfterEach after_each = {}, QObject* parent = nullptr);
  // Shuts down and waits for the running call (its `done` is not called).
  ~CommandWorker() override;

  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a call. After shut_down() the call is dropped: `done` never runs.
  void submit(std::string name, std::string args_json, Done done);

  // Queues work of the program's own (not a command the page may call) in
  // the same order as the calls, on the same thread: `task` runs there, its
  // outcome goes to `done` on the GUI thread. Dropped after shut_down().
  using Task = std::function<std::optional<CallResult>()>;
  void submit_task(Task task, Done done);

  // True from a submit() until the `done` of the last call submitted has run.
  bool busy() const { return outstanding_ > 0; }
  // The calls and tasks submitted whose `done` has not run yet.
  int pending() const { return outstanding_; }
  // True while a call of the page (not the program's own work) is queued or
  // runs: from its submit() until its `done` has run.
  bool running_command() const { return commands_outstanding_ > 0; }

  // Asks the running call, if any, to stop between two entries; it then
  // answers with what it did up to there, after stopped_early(). Calls
  // queued behind it run as usual.
  void request_stop() { stop_.store(true, std::memory_order_relaxed); }

  // Takes no more calls and drops the queued ones (they never started, so
  // nothing of theirs happened); the running call is asked to stop, and its
  // `done` still runs. Emits stopped() once the thread has ended: at the
  // next turn of the event loop when nothing was running.
  void shut_down();
  bool shutting_down() const { return shutting_down_; }

 signals:
  // The worker went from idle to busy (true) or back (false).
  void busy_changed(bool busy);
  // The running call `name` has gone through `done` of its `total` entries
  // (at most about 20 times a second, and once at its end).
  void progress(const QString& name, quint64 done, quint64 total);
  // The call `name` stopped as asked, before its end; its `done` follows.
  void stopped_early(const QString& name);
  // The call `name` failed part-way after recording the `moves` moves it
  // made as the history's newest batch; its `done`, with the error, follows.
  void recorded_before_failure(const QString& name, quint64 moves);
  // The call `name` made the history's record `id` of `count` moves (or
  // deletions); its `done` follows (after recorded_before_failure, when it
  // failed part-way).
  void history_recorded(const QString& name, quint64 id, bool deletions, quint64 count);
  // The call `name` passed over `count` entries that were gone; its `done`
  // follows.
  void passed_over(const QString& name, quint64 count);
  // The thread has ended after shut_down().
  void stopped();

 private:
  struct Call {
    std::string name;
    std::string args_json;
    Done done;
    Task task;  // runs instead of the command when set
  };

  void run();                                                  // the thread's loop
  void deliver(Done& done, std::optional<CallResult> result);  // GUI thread

  Commands commands_;
  AfterEach after_each_;
  std::atomic<bool> stop_{false};  // set on the GUI thread, read by the call
  std::mutex mutex_;               // guards queue_ and closing_ between the two threads
  std::condition_variable wake_;
  std::deque<Call> queue_;
  bool closing_ = false;
  // GUI thread only.
  int outstanding_ = 0;
  int commands_outstanding_ = 0;  // of outstanding_, the calls made through submit()
  bool shutting_down_ = false;
  std::thread thread_;
};

// The page's way to the worker, in front of the shell's other facilities:
//   run:stop   -> null at once; the running command stops between two
//                 entries (CommandWorker::request_stop)
// Every other name goes on to `others`.
class RunFacilities : public Facilities {
 public:
  RunFacilities(CommandWorker& worker, Facilities& others) : worker_(worker), others_(others) {}

  bool handle(std::string_view name, std::string_view args_json, Reply reply) override;

 private:
  CommandWorker& worker_;
  Facilities& others_;
};

// What the status line says while command `name` runs, with its progress:
// "整理中... 12,345 / 150,000" (counts written as the page writes them).
// Empty for a command that reports no progress.
QString progress_text(const QString& name, std::uint64_t done, std::uint64_t total);

// A count as the page writes it: digits grouped in threes with commas.
QString grouped_count(std::uint64_t count);

}  // namespace tidex_lib::shell
