#include "shell/notifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include "shell/config.hpp"
#include "shell/notifications_dbus.hpp"

namespace tidex_lib::shell {

void notify(const QString& title, const QString& body) {
  notify(title, body, QDBusConnection::sessionBus());
}

void notify(const QString& title, const QString& body, const QDBusConnection& connection) {
  QDBusConnection bus = connection;
  if (!bus.isConnected()) {
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QString app_id = QString::fromUtf8(config::kIdentifier.data(), config::kIdentifier.size());
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), app_id);
  // Servers may render markup (links, images) in the texts: they go out
  // escaped, so that each shows its text as written.
  call << QString::fromUtf8(config::kProductName.data(), config::kProductName.size()) << quint32{0}
       << app_id << title.toHtmlEscaped() << body.toHtmlEscaped() << QStringList{} << hints
       << qint32{-1};
  // Asynchronous: the answer (or the error of a missing service) is ignored.
  bus.asyncCall(call);
}

}  // namespace tidex_lib::shell
