#include "shell/single_instance.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <deque>

namespace tidex_lib::shell {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "instance")

constexpr char kShowMessage[] = "show\n";
constexpr char kLockName[] = "instance.lock";

// How often the server is checked and, when it stopped (Qt closes it for
// good when accept fails, as when descriptors run out), opened again.
constexpr int kListenCheckMilliseconds = 1000;

// The number the lock's holder wrote into the lock file, for the user.
QString holder_of(const FileHandle& lock) {
  const std::string text = read_start(lock, 31);
  bool ok = false;
  const qlonglong pid = QByteArray::fromStdString(text).trimmed().toLongLong(&ok);
  return ok && pid > 0 ? QString::number(pid) : QString();
}

// Opens the lock file in `storage`: anything that stands in its place and
// is no private regular file (a link, say to /dev/zero, a FIFO, a hard link,
// a file of another user) is removed first.
std::expected<FileHandle, std::string> open_lock_file(const FileHandle& storage) {
  auto lock = open_private_file(storage, kLockName, FileAccess::kReadWrite);
  if (lock) {
    return lock;
  }
  if (auto removed = remove_entry(storage, kLockName); !removed) {
    return std::unexpected(lock.error() + "; cannot remove it: " + removed.error());
  }
  return open_private_file(storage, kLockName, FileAccess::kReadWrite);
}

}  // namespace

SingleInstance::SingleInstance(const QString& storage_folder, const QString& runtime_folder,
                               QObject* parent)
    : QObject(parent) {
  lock_path_ = QDir(storage_folder).filePath(QString::fromLatin1(kLockName));
  if (auto storage = open_private_folder(QFile::encodeName(storage_folder).toStdString())) {
    storage_ = std::move(*storage);
  } else {
    note(QStringLiteral("no instance lock: %1").arg(QString::fromStdString(storage.error())));
  }
  if (!runtime_folder.isEmpty() &&
      is_private_folder(QFile::encodeName(runtime_folder).toStdString())) {
    // The socket is named after the storage folder, so that programs with
    // different storage (another HOME) do not meet in a shared runtime folder.
    const QString canonical = QDir(storage_folder).canonicalPath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    socket_path_ = QDir(runtime_folder).filePath(QStringLiteral("tidex-%1.sock").arg(hash));
  } else if (storage_.valid()) {
    if (auto run = open_private_folder(storage_, "run")) {
      socket_path_ = QDir(storage_folder).filePath(QStringLiteral("run/instance.sock"));
    }
  }
  keep_listening_.setInterval(kListenCheckMilliseconds);
  connect(&keep_listening_, &QTimer::timeout, this, [this] {
    if (server_ && !server_->isListening()) {
      qCWarning(lcInstance, "the instance socket stopped (%s); listening again",
                qUtf8Printable(server_->errorString()));
      if (const QString error = listen(); !error.isEmpty()) {
        std::fprintf(stderr, "tidex: %s\n", qUtf8Printable(error));
      }
    }
  });
}

SingleInstance::~SingleInstance() {
  if (server_) {
    server_->close();
  }
}

void SingleInstance::note(const QString& text) {
  notes_ = notes_.isEmpty() ? text : notes_ + QStringLiteral("; ") + text;
}

bool SingleInstance::listening() const {
  return server_ && server_->isListening();
}

SingleInstance::Role SingleInstance::acquire(std::function<void()> on_show, bool ask_to_show) {
  if (!storage_.valid()) {
    return Role::kOnlyInstance;  // unguarded, as noted
  }
  auto lock = open_lock_file(storage_);
  if (!lock) {
    note(QStringLiteral("no instance lock: %1").arg(QString::fromStdString(lock.error())));
    return Role::kOnlyInstance;
  }
  // A lock on the open file: the system lets it go with the process that
  // held it, however that process ended, so no stale lock can block.
  const auto locked = try_lock(*lock);
  if (!locked) {
    note(QStringLiteral("no instance lock: %1").arg(QString::fromStdString(locked.error())));
    return Role::kOnlyInstance;
  }
  if (!*locked) {
    const QString holder = holder_of(*lock);
    const QString who = holder.isEmpty()
                            ? QStringLiteral("the running instance")
                            : QStringLiteral("the running instance (process %1)").arg(holder);
    if (!ask_to_show) {
      note(QStringLiteral("already running; left %1 as it is").arg(who));
      return Role::kHandedOver;
    }
    notify_running_instance();
    note(handed_over_ ? QStringLiteral("already running; asked %1 to show its window").arg(who)
                      : QStringLiteral("%1 holds %2 but does not answer on %3")
                            .arg(who, lock_path_, socket_path_));
    return handed_over_ ? Role::kHandedOver : Role::kNoAnswer;
  }
  lock_ = std::move(*lock);
  const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  // Should this fail, the lock holds all the same: the number only tells the
  // user who holds it.
  replace_contents(lock_, std::string_view(pid.constData(), pid.size()));
  on_show_ = std::move(on_show);
  if (const QString error = listen(); !error.isEmpty()) {
    note(error);
  }
  keep_listening_.start();
  return Role::kOnlyInstance;
}

QString SingleInstance::listen() {
  if (socket_path_.isEmpty()) {
    return QStringLiteral(
        "no folder that only this user may enter for the instance socket; "
        "later starts cannot reach this one");
  }
  auto server = std::make_unique<QLocalServer>();
  // Connections wait in the kernel, not as open sockets of this process.
  server->setMaxPendingConnections(kMaxClients);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // Whatever stands there was left by an instance that ended: the lock is ours.
  QLocalServer::removeServer(socket_path_);
  const bool listening = server->listen(socket_path_);
  connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::serve_new_clients);
  const QString error = server->errorString();
  server_ = std::move(server);  // checked again by keep_listening_ when it failed
  if (!listening) {
    const QString text =
        QStringLiteral("cannot listen on %1: %2; later starts cannot reach this one")
            .arg(socket_path_, error);
    qCCritical(lcInstance, "%s", qUtf8Printable(text));
    return text;
  }
  return {};
}

void SingleInstance::serve_new_clients() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    // At most kMaxClients at once: the oldest goes first, so that a flood of
    // silent connections delays a real start by no more than its own turn.
    std::erase_if(clients_, [](const QPointer<QLocalSocket>& c) { return c.isNull(); });
    while (std::ssize(clients_) >= kMaxClients) {
      QPointer<QLocalSocket> oldest = clients_.front();
      clients_.pop_front();
      if (oldest) {
        oldest->abort();
        oldest->deleteLater();
      }
    }
    clients_.emplace_back(client);
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    client->setReadBufferSize(kMaxMessageBytes);
    auto* idle = new QTimer(client);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, client, [client] {
      client->abort();
      client->deleteLater();
    });
    idle->start(kIdleMilliseconds);
    auto buffer = std::make_shared<QByteArray>();
    connect(client, &QLocalSocket::readyRead, this, [this, client, buffer] {
      buffer->append(client->read(kMaxMessageBytes - buffer->size()));
      const qsizetype end = buffer->indexOf('\n');
      if (end < 0 && buffer->size() < kMaxMessageBytes) {
        return;  // the rest of the line is still to come
      }
      // One line per client: a show request, or anything else, which is
      // dropped; either way the client goes.
      const bool show = end >= 0 && buffer->left(end + 1) == kShowMessage;
      client->abort();
      client->deleteLater();
      if (show && on_show_) {
        on_show_();
      }
    });
  }
}

void SingleInstance::notify_running_instance() {
  if (socket_path_.isEmpty()) {
    return;
  }
  // The running instance may still be starting and not listen yet.
  const QDeadlineTimer deadline(3000);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (socket.waitForConnected(500)) {
      socket.write(kShowMessage);
      handed_over_ = socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0;
      socket.disconnectFromServer();
      return;
    }
    QThread::msleep(50);
  }
}

}  // namespace tidex_lib::shell
