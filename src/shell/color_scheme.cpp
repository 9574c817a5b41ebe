#include "shell/color_scheme.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QPalette>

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

QString scheme_from_palette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128 ? QStringLiteral("dark")
                                                           : QStringLiteral("light");
}

ColorScheme::ColorScheme(QObject* parent) : ColorScheme(QDBusConnection::sessionBus(), parent) {}

ColorScheme::ColorScheme(const QDBusConnection& connection, QObject* parent) : QObject(parent) {
  current_ = scheme_from_palette(QApplication::palette());
  qApp->installEventFilter(this);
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

bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
    update();
  }
  return QObject::eventFilter(watched, event);
}

void ColorScheme::on_portal_setting(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() == 3 && args[0].toString() == kAppearance && args[1].toString() == kColorScheme) {
    set_portal_value(args[2]);
  }
}

void ColorScheme::set_portal_value(const QVariant& value) {
  const QVariant plain = unwrap(value);
  bool ok = false;
  const uint number = plain.toUInt(&ok);
  portal_ = ok ? scheme_from_portal(number) : std::nullopt;
  update();
}

void ColorScheme::update() {
  const QString now = portal_.value_or(scheme_from_palette(QApplication::palette()));
  if (now != current_) {
    current_ = now;
    emit changed(current_);
  }
}

}  // namespace tidex_lib::shell
