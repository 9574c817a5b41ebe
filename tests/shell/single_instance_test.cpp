#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "wait.hpp"

namespace {

using tidex_lib::shell::SingleInstance;
using Role = SingleInstance::Role;

QString runtime_dir() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

TEST(SingleInstance, SecondStartAsksTheFirstToShowAndLeaves) {
  QTemporaryDir storage;
  int shown = 0;
  SingleInstance first(storage.path(), runtime_dir());
  ASSERT_EQ(first.acquire([&] { ++shown; }), Role::kOnlyInstance);
  EXPECT_TRUE(first.notes().isEmpty()) << first.notes().toStdString();

  SingleInstance second(storage.path(), runtime_dir());
  EXPECT_EQ(second.acquire([] { FAIL() << "the second instance must not serve"; }),
            Role::kHandedOver);
  EXPECT_TRUE(wait_until([&] { return shown == 1; }, 3000)) << shown;
  // It says whom it handed over to.
  EXPECT_EQ(second.notes().toStdString(), "already running; asked the running instance (process " +
                                              std::to_string(::getpid()) + ") to show its window");

  SingleInstance third(storage.path(), runtime_dir());
  EXPECT_EQ(third.acquire({}), Role::kHandedOver);
  EXPECT_TRUE(wait_until([&] { return shown == 2; }, 3000)) << shown;

  // A hidden start (at login) leaves the running one as it is: the start
  // after it is the only one more that asks.
  SingleInstance hidden(storage.path(), runtime_dir());
  EXPECT_EQ(hidden.acquire([] { FAIL() << "the hidden start must not serve"; }, false),
            Role::kHandedOver);
  EXPECT_EQ(hidden.notes().toStdString(), "already running; left the running instance (process " +
                                              std::to_string(::getpid()) + ") as it is");
  SingleInstance fourth(storage.path(), runtime_dir());
  EXPECT_EQ(fourth.acquire({}), Role::kHandedOver);
  EXPECT_TRUE(wait_until([&] { return shown == 3; }, 3000)) << shown;
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, 3);
}

TEST(SingleInstance, OtherStorageIsAnotherInstance) {
  QTemporaryDir a;
  QTemporaryDir b;
  SingleInstance first(a.path(), runtime_dir());
  SingleInstance second(b.path(), runtime_dir());
  EXPECT_EQ(first.acquire({}), Role::kOnlyInstance);
  EXPECT_EQ(second.acquire({}), Role::kOnlyInstance);
  EXPECT_NE(first.socket_path(), second.socket_path());
}

TEST(SingleInstance, FreeAgainAfterTheFirstEnds) {
  QTemporaryDir storage;
  {
    SingleInstance first(storage.path(), runtime_dir());
    ASSERT_EQ(first.acquire({}), Role::kOnlyInstance);
  }
  SingleInstance next(storage.path(), runtime_dir());
  EXPECT_EQ(next.acquire({}), Role::kOnlyInstance);
}

TEST(SingleInstance, LockOfAProcessThatDiedDoesNotBlock) {
  QTemporaryDir storage;
  const pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  // The lock file a crashed instance leaves behind: its (now unused) pid.
  QFile lock(QDir(storage.path()).filePath("instance.lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(QByteArray::number(child) + "\n" + QCoreApplication::applicationName().toUtf8() +
             "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  lock.close();

  SingleInstance next(storage.path(), runtime_dir());
  EXPECT_EQ(next.acquire({}), Role::kOnlyInstance);
}

mode_t mode_of(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

// Whatever a lock file holds, or whatever stands in its place, it is taken
// when no running process holds the lock: at once, without reading a device.
TEST(SingleInstance, LockFileWhateverItHoldsIsTakenWhenNoProcessHoldsIt) {
  struct Case {
    const char* what;
    void (*plant)(const QString& lock, const QString& victim);
  };
  const Case cases[] = {
      {"empty",
       [](const QString& lock, const QString&) { QFile(lock).open(QIODevice::WriteOnly); }},
      {"garbage",
       [](const QString& lock, const QString&) {
         QFile file(lock);
         file.open(QIODevice::WriteOnly);
         file.write(QByteArray(5000, '\xff'));
       }},
      {"years old, of a process that is still there (this one)",
       [](const QString& lock, const QString&) {
         QFile file(lock);
         file.open(QIODevice::WriteOnly);
         file.write(QByteArray::number(::getpid()) + "\ntidex\nhost\n");
         file.close();
         const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), old, 0);
       }},
      {"a link to /dev/zero",
       [](const QString& lock, const QString&) { QFile::link("/dev/zero", lock); }},
      {"a link to another file",
       [](const QString& lock, const QString& victim) { QFile::link(victim, lock); }},
      {"a FIFO", [](const QString& lock,
                    const QString&) { ::mkfifo(QFile::encodeName(lock).constData(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir storage;
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("victim");
    {
      QFile file(victim);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("secret\n");
    }
    const QString lock = QDir(storage.path()).filePath("instance.lock");
    c.plant(lock, victim);

    SingleInstance next(storage.path(), runtime_dir());
    EXPECT_EQ(next.acquire({}), Role::kOnlyInstance);
    EXPECT_TRUE(next.listening());
    EXPECT_EQ(mode_of(lock), 0600u);
    EXPECT_EQ(QFileInfo(lock).isSymLink(), false);
    QFile read_victim(victim);
    ASSERT_TRUE(read_victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(read_victim.readAll(), "secret\n");
    // And it is a real lock: the next start hands over.
    SingleInstance later(storage.path(), runtime_dir());
    EXPECT_EQ(later.acquire({}), Role::kHandedOver);
  }
}

// A lock held by a process that does not answer on the socket: the start
// does not run a second instance and says why.
TEST(SingleInstance, HeldLockWithoutAnAnswerIsNoSecondInstance) {
  QTemporaryDir storage;
  const QByteArray lock = QFile::encodeName(QDir(storage.path()).filePath("instance.lock"));
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    ::close(release[1]);
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
    ::flock(fd, LOCK_EX);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);  // until the test lets go
    _exit(0);
  }
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  SingleInstance next(storage.path(), runtime_dir());
  EXPECT_EQ(next.acquire({}), Role::kNoAnswer);
  EXPECT_NE(next.notes().indexOf("does not answer"), -1) << next.notes().toStdString();
  ::close(release[1]);
  waitpid(holder, nullptr, 0);
  SingleInstance after(storage.path(), runtime_dir());
  EXPECT_EQ(after.acquire({}), Role::kOnlyInstance);
}

// Without a runtime folder only this user may enter, the socket goes to a
// private folder of the storage: a listener another user planted in the
// shared folder, or where the socket would otherwise be, hears nothing.
TEST(SingleInstance, SocketOnlyInAFolderOnlyThisUserMayEnter) {
  struct Case {
    const char* what;
    QString (*runtime)(const QString& shared);
  };
  const Case cases[] = {
      {"no runtime folder", [](const QString&) { return QString(); }},
      {"a runtime folder others may enter",
       [](const QString& shared) {
         QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
         return shared;
       }},
      {"a link to the private runtime folder",
       [](const QString& shared) {
         const QString link = shared + "-link";
         QFile::link(runtime_dir(), link);
         return link;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir storage;
    QTemporaryDir shared_dir;
    const QString runtime = c.runtime(shared_dir.path());
    // The listener waits where a predictable name would be.
    QLocalServer planted;
    int heard = 0;
    QObject::connect(&planted, &QLocalServer::newConnection, [&] { ++heard; });
    const QByteArray hash = QCryptographicHash::hash(QDir(storage.path()).canonicalPath().toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    const QString predictable =
        QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath("tidex-" + hash + ".sock");
    QLocalServer::removeServer(predictable);
    ASSERT_TRUE(planted.listen(predictable)) << planted.errorString().toStdString();

    int shown = 0;
    SingleInstance first(storage.path(), runtime);
    ASSERT_EQ(first.acquire([&] { ++shown; }), Role::kOnlyInstance);
    EXPECT_EQ(first.socket_path(), QDir(storage.path()).filePath("run/instance.sock"));
    EXPECT_EQ(mode_of(QDir(storage.path()).filePath("run")), 0700u);
    SingleInstance second(storage.path(), runtime);
    EXPECT_EQ(second.acquire({}), Role::kHandedOver);
    EXPECT_TRUE(wait_until([&] { return shown == 1; }, 3000));
    EXPECT_EQ(heard, 0);
  }
}

// Hundreds of idle connections, and a client that sends without end: the
// instance stays reachable, drops the endless sender, and later starts
// still hand over.
TEST(SingleInstance, FloodsOfClientsAndEndlessMessagesDoNotShutItOut) {
  QTemporaryDir storage;
  int shown = 0;
  SingleInstance first(storage.path(), runtime_dir());
  ASSERT_EQ(first.acquire([&] { ++shown; }), Role::kOnlyInstance);

  QLocalSocket endless;
  endless.connectToServer(first.socket_path());
  ASSERT_TRUE(endless.waitForConnected(1000));
  const QByteArray chunk(64 * 1024, 'x');
  for (int i = 0; i < 16 && endless.state() == QLocalSocket::ConnectedState; ++i) {
    endless.write(chunk);
    wait_until([&] { return endless.bytesToWrite() == 0; }, 200);
  }
  EXPECT_TRUE(wait_until([&] { return endless.state() == QLocalSocket::UnconnectedState; }, 3000))
      << "the endless sender is cut off";

  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < 500; ++i) {
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(first.socket_path());
    idle.push_back(std::move(client));
  }
  // Served and turned away by the instance as they come; at most the cap of
  // them stay connected.
  const auto connected = [&] {
    return std::ranges::count_if(
        idle, [](const auto& c) { return c->state() != QLocalSocket::UnconnectedState; });
  };
  EXPECT_TRUE(wait_until([&] { return connected() <= SingleInstance::kMaxClients; }, 20000))
      << connected();
  EXPECT_TRUE(first.listening());
  SingleInstance second(storage.path(), runtime_dir());
  EXPECT_EQ(second.acquire({}), Role::kHandedOver);
  EXPECT_TRUE(wait_until([&] { return shown == 1; }, 5000)) << shown;
  EXPECT_EQ(shown, 1);
}

// When descriptors run out, Qt closes the server for good; the instance
// listens again once it can, and later starts reach it.
TEST(SingleInstance, ListensAgainAfterTheServerStopped) {
  QTemporaryDir storage;
  int shown = 0;
  SingleInstance first(storage.path(), runtime_dir());
  ASSERT_EQ(first.acquire([&] { ++shown; }), Role::kOnlyInstance);

  const int open_now = static_cast<int>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(open_now + 4);
  ::setrlimit(RLIMIT_NOFILE, &tight);
  std::vector<std::unique_ptr<QLocalSocket>> clients;
  for (int i = 0; i < 40; ++i) {
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(first.socket_path());
    clients.push_back(std::move(client));
  }
  const bool stopped = wait_until([&] { return !first.listening(); }, 3000);
  clients.clear();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  if (!stopped) {
    GTEST_SKIP() << "the server did not run out of descriptors";
  }
  EXPECT_TRUE(wait_until([&] { return first.listening(); }, 5000));
  SingleInstance second(storage.path(), runtime_dir());
  EXPECT_EQ(second.acquire({}), Role::kHandedOver);
  EXPECT_TRUE(wait_until([&] { return shown == 1; }, 3000));
}

}  // namespace
