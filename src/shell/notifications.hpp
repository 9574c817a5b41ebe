#pragma once

#include <QString>

// System notifications. Fire and forget: where the system cannot show one,
// nothing is shown and nothing fails. On Linux they go to the freedesktop
// notification service on the session bus (notifications_dbus.hpp).
namespace tidex_lib::shell {

// Shows a notification with the application name "Tidex". Title and body
// are plain text: markup in them is escaped, never rendered.
void notify(const QString& title, const QString& body);

}  // namespace tidex_lib::shell
