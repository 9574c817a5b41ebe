#pragma once

#include <QObject>
#include <functional>

// The system's requests to end the program end it the orderly way (the web
// engine writes the page's storage only on a timer or at a clean exit): on
// Linux SIGTERM and SIGINT (quit_signals.cpp), whose handler only writes a
// byte to a pipe that the event loop reads before it calls `on_quit`.
namespace tidex_lib::shell {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(std::function<void()> on_quit, QObject* parent = nullptr);
  ~QuitSignals() override;

  // Installs the handlers; false when the pipe cannot be made.
  bool install();

 private:
  std::function<void()> on_quit_;
  // What the system's own mechanism keeps while installed (on Linux the
  // notifier of the pipe).
  QObject* watcher_ = nullptr;
};

// Keeps the system's requests to end the program (on Linux SIGTERM and
// SIGINT) off the calling thread, so that they reach the GUI thread's
// handler and never interrupt the calling thread's file calls. For the
// threads the program starts besides the GUI thread, first thing.
void block_quit_signals();

}  // namespace tidex_lib::shell
