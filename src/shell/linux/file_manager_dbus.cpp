#include "shell/linux/file_manager_dbus.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QTimer>
#include <utility>

namespace tidex_lib::shell {

QString file_uri(const std::filesystem::path& path) {
  const QByteArray bytes(path.native().data(), static_cast<qsizetype>(path.native().size()));
  return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

void show_in_file_manager(const std::filesystem::path& entry, const std::filesystem::path& folder,
                          OpenFolder open, std::function<void(bool shown)> done) {
  show_in_file_manager(entry, folder, std::move(open), std::move(done),
                       QDBusConnection::sessionBus());
}

void show_in_file_manager(const std::filesystem::path& entry, const std::filesystem::path& folder,
                          OpenFolder open, std::function<void(bool shown)> done,
                          const QDBusConnection& connection) {
  const QUrl folder_url = QUrl::fromEncoded(file_uri(folder).toLatin1());
  auto fall_back = [open = std::move(open), folder_url, done] { done(open && open(folder_url)); };
  QDBusConnection bus = connection;
  if (entry.empty() || !bus.isConnected()) {
    // Answered later, as the file manager's reply would be.
    QTimer::singleShot(0, std::move(fall_back));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{file_uri(entry)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, watcher,
      [fall_back = std::move(fall_back), done = std::move(done)](QDBusPendingCallWatcher* w) {
        const bool answered = !w->isError();
        w->deleteLater();
        if (answered) {
          done(true);
        } else {
          fall_back();
        }
      });
}

}  // namespace tidex_lib::shell
