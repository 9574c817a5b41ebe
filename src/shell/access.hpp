#pragma once

#include <QString>
#include <QUrl>

// The access rule: only a page of the program's own origin may call the
// backend or the shell's facilities, and the view never leaves that origin.
namespace tidex_lib::shell {

// True when `url` is of the own origin: scheme "tidex", host "localhost", no
// port, no user info. Anything else (another scheme or host, about:blank,
// data:, file:) is foreign.
bool is_own_origin(const QUrl& url);

// The failure text for a call refused by the access rule.
QString not_allowed_text(const QString& command);

}  // namespace tidex_lib::shell
