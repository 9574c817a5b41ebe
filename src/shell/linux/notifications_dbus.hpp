#pragma once

#include <QString>

class QDBusConnection;

// Notifications through the freedesktop notification service over D-Bus.
namespace tidex_lib::shell {

// Shows a notification with the application name "Tidex" on `bus`; where no
// service answers, nothing is shown and nothing fails.
void notify(const QString& title, const QString& body, const QDBusConnection& bus);

}  // namespace tidex_lib::shell
