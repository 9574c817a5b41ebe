// Shell tests: one QApplication on the offscreen platform, and a temporary
// HOME (with its data, config and runtime folders) so that nothing touches
// the user's own folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "shell/asset_scheme.hpp"
#include "shell/engine_environment.hpp"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) {
    return 1;
  }
  const QByteArray root = home.path().toUtf8();
  for (const char* sub : {"/.config", "/.local/share", "/.cache", "/run"}) {
    QDir().mkpath(home.path() + QString::fromUtf8(sub));
  }
  QFile::setPermissions(home.path() + "/run",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("HOME", root.constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // As the program does before its application exists: the frontend tests
  // start the web engine on the page's own scheme.
  tidex_lib::shell::prepare_engine_environment();
  tidex_lib::shell::register_asset_scheme();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
