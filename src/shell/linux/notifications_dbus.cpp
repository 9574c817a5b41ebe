#include "shell/linux/notifications_dbus.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include "shell/config.hpp"
#include "shell/notifications.hpp"

namespace tidex_lib::shell {

namespace {

// The program's icon as the notification service's "image-data" hint: width,
// height, bytes per row, alpha, bits per sample, samples per pixel, then the
// pixels as RGBA bytes. Read once from the program's own resources.
QVariant icon_image_data() {
  static const QImage image =
      QImage(QString::fromUtf8(config::kWindowIconResource.data(),
                               static_cast<qsizetype>(config::kWindowIconResource.size())))
          .convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) {
    return {};
  }
  QDBusArgument data;
  data.beginStructure();
  data << qint32{image.width()} << qint32{image.height()}
       << qint32{static_cast<int>(image.bytesPerLine())} << true << qint32{8} << qint32{4}
       << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                     static_cast<qsizetype>(image.sizeInBytes()));
  data.endStructure();
  return QVariant::fromValue(data);
}

}  // namespace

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
  // The installed icon by its name; where the theme has none (a program run
  // from its build folder), the service would look for a name it cannot
  // find, so the icon's pixels go along instead.
  QString icon;
  if (QIcon::hasThemeIcon(app_id)) {
    icon = app_id;
  } else if (const QVariant pixels = icon_image_data(); pixels.isValid()) {
    hints.insert(QStringLiteral("image-data"), pixels);
  }
  // Servers may render markup (links, images) in the texts: they go out
  // escaped, so that each shows its text as written.
  call << QString::fromUtf8(config::kProductName.data(), config::kProductName.size()) << quint32{0}
       << icon << title.toHtmlEscaped() << body.toHtmlEscaped() << QStringList{} << hints
       << qint32{-1};
  // Asynchronous: the answer (or the error of a missing service) is ignored.
  bus.asyncCall(call);
}

}  // namespace tidex_lib::shell
