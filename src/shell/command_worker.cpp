#include "shell/command_worker.hpp"

#include <pthread.h>

#include <csignal>
#include <utility>

namespace tidex_lib::shell {

CommandWorker::CommandWorker(Commands commands, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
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
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(Call{std::move(name), std::move(args_json), std::move(done)});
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
  wake_.notify_one();
  outstanding_ -= static_cast<int>(dropped);
  if (dropped > 0 && outstanding_ == 0) {
    emit busy_changed(false);
  }
}

void CommandWorker::run() {
  // SIGTERM and SIGINT go to the GUI thread, whose handler turns them into
  // an orderly quit; file calls here are never interrupted by them.
  sigset_t quit_signals;
  sigemptyset(&quit_signals);
  sigaddset(&quit_signals, SIGTERM);
  sigaddset(&quit_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &quit_signals, nullptr);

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
    }
    auto result = commands_(call.name, call.args_json);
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

void CommandWorker::deliver(Done& done, std::optional<CallResult> result) {
  --outstanding_;
  done(std::move(result));
  if (outstanding_ == 0) {
    emit busy_changed(false);
  }
}

}  // namespace tidex_lib::shell
