#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "wait.hpp"

namespace {

using tidex_lib::shell::SingleInstance;

QString runtime_dir() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

TEST(SingleInstance, SecondStartAsksTheFirstToShowAndLeaves) {
  QTemporaryDir storage;
  int shown = 0;
  SingleInstance first(storage.path(), runtime_dir());
  ASSERT_TRUE(first.acquire([&] { ++shown; }));

  SingleInstance second(storage.path(), runtime_dir());
  EXPECT_FALSE(second.acquire([] { FAIL() << "the second instance must not serve"; }));
  EXPECT_TRUE(wait_until([&] { return shown == 1; }, 3000)) << shown;

  SingleInstance third(storage.path(), runtime_dir());
  EXPECT_FALSE(third.acquire({}));
  EXPECT_TRUE(wait_until([&] { return shown == 2; }, 3000)) << shown;
}

TEST(SingleInstance, OtherStorageIsAnotherInstance) {
  QTemporaryDir a;
  QTemporaryDir b;
  SingleInstance first(a.path(), runtime_dir());
  SingleInstance second(b.path(), runtime_dir());
  EXPECT_TRUE(first.acquire({}));
  EXPECT_TRUE(second.acquire({}));
  EXPECT_NE(first.socket_path(), second.socket_path());
}

TEST(SingleInstance, FreeAgainAfterTheFirstEnds) {
  QTemporaryDir storage;
  {
    SingleInstance first(storage.path(), runtime_dir());
    ASSERT_TRUE(first.acquire({}));
  }
  SingleInstance next(storage.path(), runtime_dir());
  EXPECT_TRUE(next.acquire({}));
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
  EXPECT_TRUE(next.acquire({}));
}

}  // namespace
