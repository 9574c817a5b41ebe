#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM and SIGINT end the program the orderly way (the web engine writes
// the page's storage only on a timer or at a clean exit). The signal handler
// only writes a byte to a pipe; the event loop reads it and calls `on_quit`.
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
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tidex_lib::shell
