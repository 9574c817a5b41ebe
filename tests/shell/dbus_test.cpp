#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QPalette>
#include <QSignalSpy>

#include "private_bus.hpp"
#include "shell/color_scheme.hpp"
#include "shell/linux/notifications_dbus.hpp"
#include "shell/linux/portal_scheme.hpp"
#include "shell/notifications.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::shell::ColorScheme;

// A desktop portal that answers Settings.Read for the colour scheme the way
// the real one does: a variant holding a variant holding the number.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint value = 0;

 public slots:
  QDBusVariant Read(const QString& ns, const QString& key) {
    if (ns == "org.freedesktop.appearance" && key == "color-scheme") {
      return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
  }
};

// A notification service that records what it is asked to show.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  QVariantList last;
  int calls = 0;

 public slots:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints,
              int timeout) {
    ++calls;
    last = {app, replaces, icon, summary, body, actions, hints, timeout};
    return 7;
  }
};

// A private session bus for the test, with the fake portal on it (and a
// fake notification service where a test registers one).
class PrivateBusTest : public PrivateBusTestBase {
 protected:
  PrivateBusTest() : PrivateBusTestBase(QStringLiteral("portal")) {}

  void SetUp() override {
    PrivateBusTestBase::SetUp();
    if (set_up_stopped()) {
      return;
    }
    ASSERT_TRUE(service_->registerObject("/org/freedesktop/portal/desktop", &portal_,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service_->registerService("org.freedesktop.portal.Desktop"));
  }

  void announce(uint value, const QString& key = QStringLiteral("color-scheme")) {
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    signal << QStringLiteral("org.freedesktop.appearance") << key
           << QVariant::fromValue(QDBusVariant(value));
    service_->send(signal);
  }

  FakePortal portal_;
};

TEST_F(PrivateBusTest, ThePortalsPreferenceWinsOverThePalette) {
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
  QApplication::setPalette(light);
  portal_.value = 1;  // dark

  ColorScheme scheme(std::make_unique<tidex_lib::shell::PortalScheme>(*client_), nullptr);
  QSignalSpy changed(&scheme, &ColorScheme::changed);
  EXPECT_EQ(scheme.current(), "light");  // the palette, until the portal answers
  EXPECT_TRUE(wait_until([&] { return scheme.current() == "dark"; }))
      << scheme.current().toStdString();
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "dark");

  announce(2, QStringLiteral("accent-color"));  // another setting: no change
  announce(2);
  EXPECT_TRUE(wait_until([&] { return scheme.current() == "light"; }))
      << scheme.current().toStdString();
  EXPECT_EQ(changed.size(), 2);

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  announce(0);  // no preference: the palette decides again
  QApplication::setPalette(dark);
  EXPECT_TRUE(wait_until([&] { return scheme.current() == "dark"; }))
      << scheme.current().toStdString();
  QApplication::setPalette(light);
  QCoreApplication::processEvents();
  EXPECT_EQ(scheme.current(), "light");
}

TEST_F(PrivateBusTest, NotificationsGoToTheFreedesktopService) {
  // Nobody serves notifications yet: nothing happens, nothing fails.
  tidex_lib::shell::notify("Tidex", "first", *client_);
  // The call above is sent without waiting, and the bus reads each
  // connection on its own: the service's registration below could reach the
  // bus first and be handed "first". A blocking call on the same connection
  // returns only after the bus has handled everything sent before it.
  ASSERT_FALSE(client_->interface()->isServiceRegistered("org.freedesktop.Notifications").value());

  FakeNotifications service;
  ASSERT_TRUE(service_->registerObject("/org/freedesktop/Notifications", &service,
                                       QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service_->registerService("org.freedesktop.Notifications"));
  tidex_lib::shell::notify("Tidex", "整理完了: 3 個のファイルを拡張子別に移動しました。", *client_);
  ASSERT_TRUE(wait_until([&] { return service.calls == 1; }));
  ASSERT_EQ(service.last.size(), 8);
  EXPECT_EQ(service.last[0].toString(), "Tidex");  // application name
  EXPECT_EQ(service.last[3].toString(), "Tidex");  // title
  EXPECT_EQ(service.last[4].toString(), "整理完了: 3 個のファイルを拡張子別に移動しました。");
  EXPECT_EQ(service.last[6].toMap().value("desktop-entry").toString(), "com.velmora.tidex");
  EXPECT_EQ(service.last[7].toInt(), -1);  // the server's default duration
  // Run from the build folder the theme has no icon of that name: the
  // icon's pixels go along instead of a name the server cannot find.
  ASSERT_FALSE(QIcon::hasThemeIcon("com.velmora.tidex"));
  EXPECT_EQ(service.last[2].toString(), "");
  const QVariant image = service.last[6].toMap().value("image-data");
  ASSERT_TRUE(image.canConvert<QDBusArgument>()) << image.typeName();
  const auto pixels = image.value<QDBusArgument>();
  EXPECT_EQ(pixels.currentSignature(), "(iiibiiay)");
  qint32 width = 0, height = 0, row = 0, bits = 0, channels = 0;
  bool alpha = false;
  QByteArray data;
  pixels.beginStructure();
  pixels >> width >> height >> row >> alpha >> bits >> channels >> data;
  pixels.endStructure();
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_TRUE(alpha);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(channels, 4);
  EXPECT_GE(row, 32 * 4);
  EXPECT_EQ(data.size(), row * height);

  // A server that renders markup shows the page's texts as written.
  tidex_lib::shell::notify("<b>Tidex</b>", "<a href=\"http://x\">here</a> & <img src=y>", *client_);
  ASSERT_TRUE(wait_until([&] { return service.calls == 2; }));
  EXPECT_EQ(service.last[3].toString(), "&lt;b&gt;Tidex&lt;/b&gt;");
  EXPECT_EQ(service.last[4].toString(),
            "&lt;a href=&quot;http://x&quot;&gt;here&lt;/a&gt; &amp; &lt;img src=y&gt;");
}

}  // namespace

#include "dbus_test.moc"
