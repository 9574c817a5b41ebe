#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/bridge.hpp"

// The program's commands run on a thread of their own, so that the window,
// the tray and the page never wait for file work.
namespace tidex_lib::shell {

// Runs calls on its own thread, one at a time in the order of submit(), and
// hands each outcome to its `done` on the thread that made the worker (the
// GUI thread), in that same order. What the commands keep between calls (the
// history of moves) lives in `commands` and is touched only on the worker's
// thread.
class CommandWorker : public QObject {
  Q_OBJECT

 public:
  // One call: nothing when `name` is no command.
  using Commands =
      std::function<std::optional<CallResult>(std::string_view name, std::string_view args_json)>;
  using Done = std::function<void(std::optional<CallResult>)>;

  explicit CommandWorker(Commands commands, QObject* parent = nullptr);
  // Shuts down and waits for the running call (its `done` is not called).
  ~CommandWorker() override;

  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a call. After shut_down() the call is dropped: `done` never runs.
  void submit(std::string name, std::string args_json, Done done);

  // True from a submit() until the `done` of the last call submitted has run.
  bool busy() const { return outstanding_ > 0; }

  // Takes no more calls and drops the queued ones (they never started, so
  // nothing of theirs happened); the running call goes on to its end and its
  // `done` still runs. Emits stopped() once the thread has ended: at the
  // next turn of the event loop when nothing was running.
  void shut_down();
  bool shutting_down() const { return shutting_down_; }

 signals:
  // The worker went from idle to busy (true) or back (false).
  void busy_changed(bool busy);
  // The thread has ended after shut_down().
  void stopped();

 private:
  struct Call {
    std::string name;
    std::string args_json;
    Done done;
  };

  void run();                                                  // the thread's loop
  void deliver(Done& done, std::optional<CallResult> result);  // GUI thread

  Commands commands_;
  std::mutex mutex_;  // guards queue_ and closing_ between the two threads
  std::condition_variable wake_;
  std::deque<Call> queue_;
  bool closing_ = false;
  // GUI thread only.
  int outstanding_ = 0;
  bool shutting_down_ = false;
  std::thread thread_;
};

}  // namespace tidex_lib::shell
