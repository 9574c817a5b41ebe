#include "shell/linux/portal_scheme.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tidex_lib::shell {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps its value in one or two variants (Read answers a variant
// holding a variant).
QVariant unwrap(QVariant value) {
  while (value.canConvert<QDBusVariant>() &&
         value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

}  // namespace

std::optional<QString> scheme_from_portal(uint value) {
  if (value == 1) {
    return QStringLiteral("dark");
  }
  if (value == 2) {
    return QStringLiteral("light");
  }
  return std::nullopt;
}

std::unique_ptr<SystemScheme> system_scheme() {
  return std::make_unique<PortalScheme>(QDBusConnection::sessionBus());
}

PortalScheme::PortalScheme(const QDBusConnection& connection) {
  QDBusConnection bus = connection;
  if (!bus.isConnected()) {
    return;
  }
  bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
              SLOT(on_portal_setting(QDBusMessage)));
  QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings,
                                                     QStringLiteral("Read"));
  read << kAppearance << kColorScheme;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QDBusVariant> reply = *w;
    if (!reply.isError()) {
      set_portal_value(reply.value().variant());
    }
    w->deleteLater();
  });
}

void PortalScheme::on_portal_setting(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() == 3 && args[0].toString() == kAppearance && args[1].toString() == kColorScheme) {
    set_portal_value(args[2]);
  }
}

void PortalScheme::set_portal_value(const QVariant& value) {
  const QVariant plain = unwrap(value);
  bool ok = false;
  const uint number = plain.toUInt(&ok);
  preference_ = ok ? scheme_from_portal(number) : std::nullopt;
  emit changed();
}

}  // namespace tidex_lib::shell
