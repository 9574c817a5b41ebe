#include "shell/command_worker.hpp"

#include <algorithm>
#include <utility>

#include "contract/commands.hpp"
#include "contract/shell.hpp"
#include "shell/quit_signals.hpp"

namespace tidex_lib::shell {

namespace {

// One call's watch: the worker's stop flag, and progress posted to the GUI
// thread as the worker's signal.
class WatchedCall : public RunContext {
 public:
  WatchedCall(CommandWorker& worker, const std::atomic<bool>& stop, QString name)
      : worker_(worker), stop_(stop), name_(std::move(name)) {}

  bool stop_requested() override {
    if (stop_.load(std::memory_order_relaxed)) {
      stopped_ = true;
    }
    return stopped_;
  }

  void progress(std::uint64_t done, std::uint64_t total) override {
    QMetaObject::invokeMethod(
        &worker_,
        [worker = &worker_, name = name_, done, total] {
          emit worker->progress(name, done, total);
        },
        Qt::QueuedConnection);
  }

  void recorded_before_failure(std::uint64_t moves) override {
    QMetaObject::invokeMethod(
        &worker_,
        [worker = &worker_, name = name_, moves] {
          emit worker->recorded_before_failure(name, moves);
        },
        Qt::QueuedConnection);
  }

  void history_recorded(std::uint64_t id, RecordKind kind, std::uint64_t count) override {
    QMetaObject::invokeMethod(
        &worker_,
        [worker = &worker_, name = name_, id, kind, count] {
          emit worker->history_recorded(name, id, kind == RecordKind::kDeletions, count);
        },
        Qt::QueuedConnection);
  }

  void passed_over(std::uint64_t count) override {
    QMetaObject::invokeMethod(
        &worker_,
        [worker = &worker_, name = name_, count] { emit worker->passed_over(name, count); },
        Qt::QueuedConnection);
  }

  // Whether the call was told to stop (and so stopped before its end).
  bool stopped() const { return stopped_; }

 private:
  CommandWorker& worker_;
  const std::atomic<bool>& stop_;
  QString name_;
  bool stopped_ = false;
};

}  // namespace

CommandWorker::CommandWorker(Commands commands, AfterEach after_each, QObject* parent)
    : QObject(parent),
      commands_(std::move(commands)),
      after_each_(std::move(after_each)),
      thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  request_stop();
  wake_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
  // Outcomes still on their way to this object are discarded with it.
}

void CommandWorker::submit(std::string name, std::string args_json, Done done) {
  if (shutting_down_) {
    return;
  }
  ++commands_outstanding_;
  Done counted = [this, done = std::move(done)](std::optional<CallResult> result) {
    --commands_outstanding_;
    done(std::move(result));
  };
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(Call{std::move(name), std::move(args_json), std::move(counted), {}});
  }
  wake_.notify_one();
  if (++outstanding_ == 1) {
    emit busy_changed(true);
  }
}

void CommandWorker::submit_task(Task task, Done done) {
  if (shutting_down_) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(Call{{}, {}, std::move(done), std::move(task)});
  }
  wake_.notify_one();
  if (++outstanding_ == 1) {
    emit busy_changed(true);
  }
}

void CommandWorker::shut_down() {
  if (shutting_down_) {
    return;
  }
  shutting_down_ = true;
  std::size_t dropped = 0;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    dropped = queue_.size();
    queue_.clear();
  }
  request_stop();
  wake_.notify_one();
  outstanding_ -= static_cast<int>(dropped);
  if (dropped > 0 && outstanding_ == 0) {
    emit busy_changed(false);
  }
}

void CommandWorker::run() {
  // The quit requests go to the GUI thread, whose handler turns them into an
  // orderly quit; file calls here are never interrupted by them.
  block_quit_signals();

  for (;;) {
    Call call;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) {
        break;
      }
      call = std::move(queue_.front());
      queue_.pop_front();
      // A stop asked for before this call began was meant for an earlier
      // one; at shut-down nothing new begins.
      stop_.store(false, std::memory_order_relaxed);
    }
    std::optional<CallResult> result;
    if (call.task) {
      // The program's own work: no progress, and the page's stop is not for it.
      result = call.task();
    } else {
      WatchedCall watch(*this, stop_, QString::fromStdString(call.name));
      result = commands_(call.name, call.args_json, watch);
      if (watch.stopped()) {
        QMetaObject::invokeMethod(
            this, [this, name = QString::fromStdString(call.name)] { emit stopped_early(name); },
            Qt::QueuedConnection);
      }
    }
    if (after_each_) {
      after_each_();
    }
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(call.done), result = std::move(result)]() mutable {
          deliver(done, std::move(result));
        },
        Qt::QueuedConnection);
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (thread_.joinable()) {
          thread_.join();
        }
        emit stopped();
      },
      Qt::QueuedConnection);
}

bool RunFacilities::handle(std::string_view name, std::string_view args_json, Reply reply) {
  if (name == contract::kRunStop) {
    worker_.request_stop();
    reply(std::string("null"));
    return true;
  }
  return others_.handle(name, args_json, std::move(reply));
}

QString progress_text(const QString& name, std::uint64_t done, std::uint64_t total) {
  // The page's own words for each running command, from the contract; only
  // a command that goes through entries under a watch reports progress.
  const std::string wanted = name.toStdString();
  const auto* command = std::ranges::find(contract::kCommands, wanted, &contract::Command::name);
  if (command == contract::kCommands.end()) {
    return {};
  }
  return QString::fromUtf8(command->working.data(), std::ssize(command->working)) +
         QStringLiteral(" %1 / %2").arg(grouped_count(done), grouped_count(total));
}

QString grouped_count(std::uint64_t count) {
  QString digits = QString::number(count);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
    digits.insert(at, QLatin1Char(','));
  }
  return digits;
}

void CommandWorker::deliver(Done& done, std::optional<CallResult> result) {
  --outstanding_;
  done(std::move(result));
  if (outstanding_ == 0) {
    emit busy_changed(false);
  }
}

}  // namespace tidex_lib::shell
