// Stop requests through signals.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/stop_requests.hpp"

namespace tidex_cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_in_command = 0;
std::atomic<tidex_lib::auto_organize::DesktopWatch*> g_watch = nullptr;

// SIGINT: a running command is asked to stop (it ends between two entries);
// otherwise there is nothing to finish, and the program ends at once.
extern "C" void on_interrupt(int /*signal*/) {
  if (g_in_command == 0) {
    std::_Exit(kInterruptedStatus);
  }
  g_interrupted = 1;
}

extern "C" void stop_watch(int /*signal*/) {
  if (auto* watch = g_watch.load()) {
    watch->stop();  // safe in a signal handler
  }
}

}  // namespace

void install_stop_requests() {
  std::signal(SIGINT, on_interrupt);
}

void begin_command() {
  g_in_command = 1;
}
void end_command() {
  g_in_command = 0;
}
bool stop_requested() {
  return g_interrupted != 0;
}

void begin_watch(tidex_lib::auto_organize::DesktopWatch& watch) {
  g_watch = &watch;
  std::signal(SIGTERM, stop_watch);
  std::signal(SIGINT, stop_watch);
}

void end_watch() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  g_watch = nullptr;
}

}  // namespace tidex_cli
