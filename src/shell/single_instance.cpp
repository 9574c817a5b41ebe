#include "shell/single_instance.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace tidex_lib::shell {

namespace {

constexpr char kShowMessage[] = "show\n";

}  // namespace

SingleInstance::SingleInstance(const QString& storage_folder, const QString& runtime_folder,
                               QObject* parent)
    : QObject(parent) {
  QDir().mkpath(storage_folder);
  const QString canonical = QDir(storage_folder).canonicalPath();
  // The socket is named after the storage folder, so that programs with
  // different storage (another HOME) do not meet.
  const QByteArray hash =
      QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  socket_path_ = QDir(runtime_folder).filePath(QStringLiteral("tidex-%1.sock").arg(hash));
  lock_ =
      std::make_unique<QLockFile>(QDir(storage_folder).filePath(QStringLiteral("instance.lock")));
  // A lock is only stale when its process is gone, never because of its age.
  lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) {
    server_->close();
  }
}

bool SingleInstance::acquire(std::function<void()> on_show) {
  if (!lock_->tryLock(0)) {
    if (lock_->error() != QLockFile::LockFailedError) {
      return true;
    }
    notify_running_instance();
    return false;
  }
  on_show_ = std::move(on_show);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(socket_path_);  // left by an instance that crashed
  server_->listen(socket_path_);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        while (client->canReadLine()) {
          if (client->readLine() == kShowMessage && on_show_) {
            on_show_();
          }
        }
      });
    }
  });
  return true;
}

void SingleInstance::notify_running_instance() {
  // The running instance may still be starting and not listen yet.
  const QDeadlineTimer deadline(3000);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (socket.waitForConnected(500)) {
      socket.write(kShowMessage);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return;
    }
    QThread::msleep(50);
  }
}

}  // namespace tidex_lib::shell
