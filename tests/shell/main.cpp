// Shell tests: one QApplication on the offscreen platform (or, for the
// window manager's cases, the X display their script starts), and a
// temporary HOME (with its data, config and runtime folders) so that nothing
// touches the user's own folders.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string_view>

#include "shell/asset_scheme.hpp"
#include "shell/engine_environment.hpp"

#ifndef TIDEX_TEST_QPA_PLATFORM
#define TIDEX_TEST_QPA_PLATFORM "offscreen"
#endif

int main(int argc, char** argv) {
  // Only on the display started for the tests, never on the user's own:
  // the cases click and type there.
  if (std::string_view(TIDEX_TEST_QPA_PLATFORM) == "xcb") {
    const char* display = getenv("TIDEX_TEST_DISPLAY");
    if (display == nullptr || *display == '\0') {
      fputs("skipped: no test display (tests/shell/window_manager_test.sh starts one)\n", stderr);
      return 77;
    }
    setenv("DISPLAY", display, 1);
  }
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
  setenv("QT_QPA_PLATFORM", TIDEX_TEST_QPA_PLATFORM, 1);

  // As the program does before its application exists: the frontend tests
  // start the web engine on the page's own scheme.
  tidex_lib::shell::prepare_engine_environment();
  tidex_lib::shell::register_asset_scheme();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
