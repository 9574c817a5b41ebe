#include "shell/autostart.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "shell/config.hpp"

namespace tidex_lib::shell {
namespace {

QString qstr(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// `argument` as one argument of Exec: quoted when it holds a reserved
// character, with ", `, $ and \ escaped inside the quotes; then, as every
// string value, each \ doubled; and a literal % written %%.
std::string exec_argument(const std::string& argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted = argument;
  if (argument.find_first_of(kReserved) != std::string::npos || argument.empty()) {
    quoted = "\"";
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') {
        quoted += '\\';
      }
      quoted += c;
    }
    quoted += '"';
  }
  std::string value;
  for (char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

}  // namespace

QString autostart_entry_path() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
    config = QDir::homePath() + QStringLiteral("/.config");
  }
  return config + QStringLiteral("/autostart/") + qstr(config::kIdentifier) +
         QStringLiteral(".desktop");
}

std::string autostart_entry(const QString& program) {
  std::string entry;
  entry += "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Version=1.4\n";
  entry += "Name=" + std::string(config::kProductName) + "\n";
  entry += "Comment=Tidy up the files and folders on your Desktop\n";
  entry += "Comment[ja]=デスクトップのファイルとフォルダを整理します\n";
  entry += "Exec=" + exec_argument(program.toStdString()) + " --hidden\n";
  entry += "Icon=" + std::string(config::kIdentifier) + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

std::expected<void, std::string> set_start_at_login(bool on, const QString& program) {
  const QString path = autostart_entry_path();
  if (!on) {
    QFile entry(path);
    if (entry.exists() && !entry.remove()) {
      return std::unexpected(entry.errorString().toStdString());
    }
    return {};
  }
  const std::string text = autostart_entry(program);
  // The page tells the switch at every load: an entry already as it would be
  // written stays untouched.
  if (QFile current(path);
      QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() &&
      current.open(QIODevice::ReadOnly) &&
      current.read(static_cast<qint64>(text.size()) + 1) == QByteArray::fromStdString(text)) {
    return {};
  }
  if (!QDir().mkpath(QFileInfo(path).path())) {
    return std::unexpected("cannot create " + QFileInfo(path).path().toStdString());
  }
  QSaveFile entry(path);
  if (!entry.open(QIODevice::WriteOnly)) {
    return std::unexpected(entry.errorString().toStdString());
  }
  entry.write(text.data(), static_cast<qint64>(text.size()));
  if (!entry.commit()) {
    return std::unexpected(entry.errorString().toStdString());
  }
  return {};
}

}  // namespace tidex_lib::shell
