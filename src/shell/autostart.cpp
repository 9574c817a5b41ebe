#include "shell/autostart.hpp"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>
#include <memory>

#include "platform/login_item.hpp"
#include "shell/config.hpp"

namespace tidex_lib::shell {
namespace {

platform::LoginItem& login_item() {
  static const std::unique_ptr<platform::LoginItem> item =
      platform::system_login_item({std::string(config::kIdentifier),
                                   std::string(config::kProductName),
                                   {{"", "Tidy up the files and folders on your Desktop"},
                                    {"ja", "デスクトップのファイルとフォルダを整理します"}}});
  return *item;
}

std::filesystem::path executable() {
  const QString path = QCoreApplication::applicationFilePath();
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

bool start_at_login_enabled() {
  return login_item().enabled(executable());
}

std::expected<void, std::string> set_start_at_login(bool on) {
  platform::LoginItem& item = login_item();
  const platform::OsResult<void> done = on ? item.enable(executable()) : item.disable();
  if (!done) {
    return std::unexpected(item.location() + ": " + platform::error_message(done.error()) +
                           " (os error " + std::to_string(done.error().code) + ")");
  }
  return {};
}

}  // namespace tidex_lib::shell
