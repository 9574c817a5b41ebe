#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <memory>
#include <utility>

// A test on a private session bus: a dbus-daemon of its own, started in
// SetUp and killed in TearDown, with two connections to it named after
// `name`: `service_`, on which a test's fakes register, and `client_`, which
// the code under test uses. Skips the test where dbus-daemon is not
// installed. A fixture that adds to SetUp calls this one first and returns
// when it skipped or failed.
class PrivateBusTestBase : public testing::Test {
 protected:
  explicit PrivateBusTestBase(QString name)
      : service_name_(name + QStringLiteral("-service")),
        client_name_(std::move(name) + QStringLiteral("-client")) {}

  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(daemon_.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    service_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, service_name_));
    client_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, client_name_));
    ASSERT_TRUE(service_->isConnected());
    ASSERT_TRUE(client_->isConnected());
  }

  void TearDown() override {
    client_.reset();
    service_.reset();
    QDBusConnection::disconnectFromBus(service_name_);
    QDBusConnection::disconnectFromBus(client_name_);
    daemon_.kill();
    daemon_.waitForFinished();
  }

  // Whether SetUp stopped early: the test was skipped or a check failed.
  bool set_up_stopped() const { return IsSkipped() || HasFatalFailure(); }

  QProcess daemon_;
  std::unique_ptr<QDBusConnection> service_;
  std::unique_ptr<QDBusConnection> client_;

 private:
  QString service_name_;
  QString client_name_;
};
