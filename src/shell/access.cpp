#include "shell/access.hpp"

#include "shell/config.hpp"

namespace tidex_lib::shell {

bool is_own_origin(const QUrl& url) {
  return url.isValid() &&
         url.scheme() == QLatin1String(config::kScheme.data(), config::kScheme.size()) &&
         url.host() == QLatin1String(config::kHost.data(), config::kHost.size()) &&
         url.port() == -1 && url.userInfo().isEmpty();
}

QString not_allowed_text(const QString& command) {
  return QStringLiteral("Command %1 not allowed by ACL").arg(command);
}

}  // namespace tidex_lib::shell
