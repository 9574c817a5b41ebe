#include "shell/quit_signals.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace tidex_lib::shell {

namespace {

int g_pipe[2] = {-1, -1};

void on_signal(int /*signo*/) {
  const char byte = 1;
  // Async-signal-safe; a full pipe means a quit is already pending.
  [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> on_quit, QObject* parent)
    : QObject(parent), on_quit_(std::move(on_quit)) {}

QuitSignals::~QuitSignals() {
  if (watcher_ != nullptr) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete watcher_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
  }
}

bool QuitSignals::install() {
  if (watcher_ != nullptr) {
    return true;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
    return false;
  }
  auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read);
  watcher_ = notifier;
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char buf[16];
    while (::read(g_pipe[1], buf, sizeof buf) > 0) {
    }
    on_quit_();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}

void block_quit_signals() {
  sigset_t quit_signals;
  sigemptyset(&quit_signals);
  sigaddset(&quit_signals, SIGTERM);
  sigaddset(&quit_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &quit_signals, nullptr);
}

}  // namespace tidex_lib::shell
