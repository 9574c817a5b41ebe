#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One running program per storage folder. The first start holds a lock file
// in the storage folder and listens on a local socket in the runtime folder;
// a later start finds the lock taken, asks the first to show its window and
// leaves.
namespace tidex_lib::shell {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `storage_folder` is the folder the instance guards (created if missing);
  // the socket lives in `runtime_folder`.
  SingleInstance(const QString& storage_folder, const QString& runtime_folder,
                 QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock. True: this is the only instance, and `on_show` runs for
  // every later start. False: another instance holds the lock; it has been
  // asked to show its window (as far as it answers within a few seconds).
  // When the lock file cannot be written at all, the program runs unguarded
  // (true).
  bool acquire(std::function<void()> on_show);

  // The socket's path (for tests).
  QString socket_path() const { return socket_path_; }

 private:
  void notify_running_instance();

  QString socket_path_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> on_show_;
};

}  // namespace tidex_lib::shell
