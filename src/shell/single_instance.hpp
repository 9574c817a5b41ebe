#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "shell/private_files.hpp"

class QLocalServer;

// One running program per storage folder. The first start holds a lock on a
// file in the storage folder and listens on a local socket in a folder only
// this user may enter; a later start finds the lock held, asks the first to
// show its window and leaves.
namespace tidex_lib::shell {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // What a start is.
  enum class Role {
    kOnlyInstance,  // this process holds the lock (or runs unguarded: see notes)
    kHandedOver,    // another instance holds it and was asked to show its window
    kNoAnswer,      // another instance holds it but could not be reached
  };

  // `storage_folder` is the folder the instance guards (created if missing,
  // made private). The socket lives in `runtime_folder` when that is a
  // folder of this user's that no one else may enter, else in the private
  // folder "run" of the storage folder.
  SingleInstance(const QString& storage_folder, const QString& runtime_folder,
                 QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock. kOnlyInstance: `on_show` runs for every later start.
  // Otherwise another instance holds the lock; it has been asked to show its
  // window (kHandedOver) unless it did not answer within a few seconds. The
  // lock is a lock on the open file, held for as long as the process lives:
  // whatever the file holds (nothing, garbage, the number of a process long
  // gone), it is taken when no running process holds it. When the lock file
  // cannot be used at all, the program runs unguarded. With `ask_to_show`
  // false (a start with --hidden) the running instance is left as it is, and
  // the role is kHandedOver.
  Role acquire(std::function<void()> on_show, bool ask_to_show = true);

  // One line for the user on how the start went: the running instance it
  // handed over to, or what failed (the lock, the socket). Empty when there
  // is nothing to say.
  const QString& notes() const { return notes_; }

  // The socket's path (for tests).
  QString socket_path() const { return socket_path_; }
  // Whether the socket is open for later starts (for tests).
  bool listening() const;

  // At most this many later starts are served at once; a newer one makes
  // the oldest go. A message longer than kMaxMessageBytes, or a client
  // silent for kIdleMilliseconds, is cut off.
  static constexpr int kMaxClients = 8;
  static constexpr int kMaxMessageBytes = 64;
  static constexpr int kIdleMilliseconds = 5000;

 private:
  // Opens the socket; the error text when it could not.
  QString listen();
  void serve_new_clients();
  void notify_running_instance();
  void note(const QString& text);

  QString socket_path_;
  QString lock_path_;
  FileHandle storage_;
  FileHandle lock_;
  std::unique_ptr<QLocalServer> server_;
  std::deque<QPointer<QLocalSocket>> clients_;  // served now, oldest first
  QTimer keep_listening_;
  std::function<void()> on_show_;
  QString notes_;
  bool handed_over_ = false;
};

}  // namespace tidex_lib::shell
