#pragma once

#include <QString>

// System notifications through the freedesktop notification service on the
// session bus. Fire and forget: where no service answers, nothing is shown
// and nothing fails.
namespace tidex_lib::shell {

void notify(const QString& title, const QString& body);

}  // namespace tidex_lib::shell
