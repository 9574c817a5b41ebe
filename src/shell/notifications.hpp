#pragma once

#include <QString>

class QDBusConnection;

// System notifications through the freedesktop notification service on the
// session bus. Fire and forget: where no service answers, nothing is shown
// and nothing fails.
namespace tidex_lib::shell {

// Shows a notification with the application name "Tidex" on the session bus.
void notify(const QString& title, const QString& body);
// The same on the given bus.
void notify(const QString& title, const QString& body, const QDBusConnection& bus);

}  // namespace tidex_lib::shell
