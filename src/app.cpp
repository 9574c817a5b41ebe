#include "app.hpp"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bridge.hpp"
#include "config.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/assets.hpp"
#include "shell/color_scheme.hpp"
#include "shell/engine_environment.hpp"
#include "shell/facilities.hpp"
#include "shell/logging.hpp"
#include "shell/main_window.hpp"
#include "shell/quit_signals.hpp"
#include "shell/single_instance.hpp"
#include "shell/transport.hpp"
#include "state/app_state.hpp"
#include "tray/tray.hpp"

namespace tidex_lib {

namespace {

QString qstr(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The application's folder under the user's data folder ($XDG_DATA_HOME or
// ~/.local/share): web storage, the instance lock and the logs live there.
QString data_folder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(qstr(config::kIdentifier));
}

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) {
      return true;
    }
  }
  return false;
}

// The tray's view of the running program.
class RunningApp : public tray::App {
 public:
  RunningApp(shell::Transport& transport, bool& quitting)
      : transport_(transport), quitting_(quitting) {}

  tray::Window* main_window() override {
    QWidget* widget = shell::find_main_window();
    if (widget == nullptr) {
      return nullptr;
    }
    window_ = std::make_unique<shell::WidgetWindow>(widget);
    return window_.get();
  }

  void emit_event(std::string_view name, std::string_view payload_json) override {
    transport_.emit_event(name, payload_json);
  }

  // The one way out: the flag lets the window's close go ahead, and exit()
  // (unlike quit()) does not first ask the hidden window to close.
  void quit(int status) override {
    quitting_ = true;
    QCoreApplication::exit(status);
  }

 private:
  shell::Transport& transport_;
  bool& quitting_;
  std::unique_ptr<shell::WidgetWindow> window_;
};

}  // namespace

int run_application(int argc, char** argv) {
  if (has_flag(argc, argv, "--version")) {
    std::fputs(config::version_text().data(), stdout);
    return 0;
  }
  if (has_flag(argc, argv, "--help")) {
    std::fputs(
        "Usage: tidex [--version] [--help]\n"
        "Tidex tidies the top level of your Desktop folder. The window opens at start;\n"
        "closing it hides it, and the tray menu's 終了 ends the program.\n",
        stdout);
    return 0;
  }

  state::AppState app_state;

  const QString data_dir = data_folder();
  shell::Log log(QDir(data_dir).filePath(QStringLiteral("logs")).toStdString(),
                 config::kLogFileName, config::kLogFileMaxBytes);
  if (log.file_error()) {
    std::fprintf(stderr, "tidex: no log file: %s\n", log.file_error()->c_str());
  }
  log.capture_qt_messages();

  shell::prepare_engine_environment();
  shell::register_asset_scheme();
  auto app = std::make_unique<QApplication>(argc, argv);
  // The identifier names the application's folders (the web engine's
  // included): ~/.local/share/com.velmora.tidex, ~/.cache/com.velmora.tidex.
  QApplication::setApplicationName(qstr(config::kIdentifier));
  QApplication::setApplicationDisplayName(qstr(config::kProductName));
  QApplication::setApplicationVersion(qstr(config::kVersion));
  QApplication::setDesktopFileName(qstr(config::kIdentifier));
  // The window only hides; the program lives on in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (the message boxes' Yes, No and OK) in the user's
  // language, as the system's own boxes would show them.
  auto qt_texts = std::make_unique<QTranslator>();
  if (qt_texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(qt_texts.get());
  }

  bool quitting = false;
  auto instance = std::make_unique<shell::SingleInstance>(
      data_dir, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
  if (!instance->acquire([] {
        if (QWidget* window = shell::find_main_window()) {
          shell::WidgetWindow(window).show();
          shell::WidgetWindow(window).focus();
        }
      })) {
    instance.reset();
    qt_texts.reset();
    app.reset();
    return 0;
  }

  const QIcon icon(qstr(config::kWindowIconResource));

  auto scheme_handler = std::make_unique<shell::AssetSchemeHandler>(shell::embedded_assets());
  auto profile = std::make_unique<QWebEngineProfile>(qstr(config::kProfileName));
  profile->setPersistentStoragePath(
      QDir(data_dir).filePath(QStringLiteral("QtWebEngine/") + qstr(config::kProfileName)));
  profile->setHttpCacheType(QWebEngineProfile::NoCache);
  profile->setSpellCheckEnabled(false);
  profile->installUrlSchemeHandler(QByteArray(config::kScheme.data(), config::kScheme.size()),
                                   scheme_handler.get());

  auto color_scheme = std::make_unique<shell::ColorScheme>();
  auto facilities =
      std::make_unique<shell::ShellFacilities>(shell::find_main_window, *color_scheme);
  QWebEngineView* view_ptr = nullptr;
  auto transport = std::make_unique<shell::Transport>(
      [&view_ptr] { return view_ptr != nullptr ? view_ptr->page()->url() : QUrl(); }, *facilities,
      [&app_state](std::string_view name, std::string_view args_json) {
        return dispatch(app_state, name, args_json);
      });
  QObject::connect(color_scheme.get(), &shell::ColorScheme::changed, transport.get(),
                   [&transport](const QString& scheme) {
                     transport->emit_event("appearance:color-scheme-changed",
                                           json_string(scheme.toStdString()));
                   });
  auto channel = std::make_unique<QWebChannel>();
  channel->registerObject(QStringLiteral("tidex"), transport.get());

  std::unique_ptr<QWebEngineView> view(
      shell::create_main_window(profile.get(), channel.get(), icon));
  view_ptr = view.get();
  view->show();
  view->activateWindow();

  // Set-up: no menu bar (the window has none), a close request hides the
  // window, then the tray.
  RunningApp running(*transport, quitting);
  if (QWidget* window = shell::find_main_window()) {
    window->installEventFilter(new shell::CloseToHide([&quitting] { return quitting; }, window));
  }
  auto tray = tray::create_tray(running, icon);
  int status = 1;
  if (!tray) {
    std::fprintf(stderr, "tidex: set-up failed: %s\n", tray.error().c_str());
  } else {
    shell::QuitSignals quit_signals([&running] { running.quit(0); });
    quit_signals.install();
    status = QApplication::exec();
  }

  // Teardown, in the order the engine and the tray need: the tray icon and
  // its menu, then the view with its page, then the profile, and only then
  // the application.
  quitting = true;
  if (tray) {
    tray->reset();
  }
  view_ptr = nullptr;
  view.reset();
  channel.reset();
  transport.reset();
  facilities.reset();
  color_scheme.reset();
  profile.reset();
  scheme_handler.reset();
  instance.reset();
  qt_texts.reset();
  app.reset();
  return status;
}

}  // namespace tidex_lib
