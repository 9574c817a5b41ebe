#include "shell/app.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineSettings>
#include <cstdio>
#include <cstring>

#include "contract/payloads.hpp"
#include "contract/shell.hpp"
#include "core/bridge.hpp"
#include "platform/foreign_folders.hpp"
#include "platform/platform.hpp"
#include "shell/assets.hpp"
#include "shell/autostart.hpp"
#include "shell/config.hpp"
#include "shell/dialogs.hpp"
#include "shell/engine_environment.hpp"
#include "shell/file_manager.hpp"
#include "shell/notifications.hpp"
#include "shell/private_files.hpp"
#include "shell/quit_signals.hpp"
#include "shell/synopsis.hpp"

namespace tidex_lib {

namespace {

QString qstr(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The application's folder under the user's data folder ($XDG_DATA_HOME or
// ~/.local/share): web storage, the instance lock and the logs live there.
// Created, or made, private (only this user may enter it).
QString data_folder() {
  const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(qstr(config::kIdentifier));
  if (auto opened = shell::open_private_folder(QFile::encodeName(folder).toStdString()); !opened) {
    std::fprintf(stderr, "tidex: data folder: %s\n", opened.error().c_str());
  }
  return folder;
}

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) {
      return true;
    }
  }
  return false;
}

// The named profile whose storage (the page's settings) lasts from one start
// to the next; Qt's default profile is off the record and forgets it. The
// storage folder is made private first and must be a real folder of this
// user's; otherwise the page keeps its settings in memory only. The page
// comes from `scheme_handler`; `interceptor` refuses everything else.
std::unique_ptr<QWebEngineProfile> persistent_profile(const QString& data_folder,
                                                      shell::AssetSchemeHandler& scheme_handler,
                                                      shell::OwnSchemeOnly& interceptor) {
  const QString storage =
      QDir(data_folder).filePath(QStringLiteral("QtWebEngine/") + qstr(config::kProfileName));
  auto engine_folder = shell::open_private_folder(
      QFile::encodeName(QDir(data_folder).filePath(QStringLiteral("QtWebEngine"))).toStdString());
  auto storage_folder =
      engine_folder ? shell::open_private_folder(*engine_folder, std::string(config::kProfileName))
                    : std::unexpected(engine_folder.error());
  std::unique_ptr<QWebEngineProfile> profile;
  if (storage_folder) {
    profile = std::make_unique<QWebEngineProfile>(qstr(config::kProfileName));
    profile->setPersistentStoragePath(storage);
  } else {
    std::fprintf(stderr, "tidex: web storage not kept: %s\n", storage_folder.error().c_str());
    profile = std::make_unique<QWebEngineProfile>();
  }
  // The page keeps only its local storage: no cache, no cookie store and no
  // page icon (the window has its own), each of which the engine would
  // otherwise open and hold in memory for as long as the program runs.
  profile->setHttpCacheType(QWebEngineProfile::NoCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  profile->setSpellCheckEnabled(false);
  profile->installUrlSchemeHandler(QByteArray(config::kScheme.data(), config::kScheme.size()),
                                   &scheme_handler);
  profile->setUrlRequestInterceptor(&interceptor);
  return profile;
}

}  // namespace

// --- Frontend ------------------------------------------------------------------

Frontend::Frontend(platform::Platform& os, const QString& data_folder,
                   std::chrono::milliseconds quiet)
    : icon_image_(std::async(std::launch::async, [] { return shell::read_window_icon(); })),
      scheme_handler_(shell::embedded_assets()),
      profile_(persistent_profile(data_folder, scheme_handler_, interceptor_)),
      // The first document is told the palette's scheme: the colour scheme
      // below holds that until the portal answers through the event loop,
      // and each change is stated to the page as it comes.
      view_(shell::create_main_window(profile_.get(), &channel_,
                                      shell::scheme_from_palette(QApplication::palette()))),
      icon_(QPixmap::fromImage(icon_image_.get())),
      state_(std::make_shared<state::AppState>()),
      // The history lives in the worker's commands and tasks: only its
      // thread touches it.
      worker_([&os, state = state_](
                  std::string_view name, std::string_view args_json,
                  RunContext& run) { return dispatch(os, *state, run, name, args_json); },
              // After each command and automatic batch, on the worker's thread:
              // whether undo has a batch to take back goes to the GUI thread.
              [this, state = state_] {
                const bool undoable = state->history.size() > 0;
                QMetaObject::invokeMethod(
                    &worker_,
                    [this, undoable] {
                      if (undoable != undoable_) {
                        undoable_ = undoable;
                        tell_undoable();
                      }
                    },
                    Qt::QueuedConnection);
              }),
      history_files_(os, state_, worker_,
                     [](const std::filesystem::path& entry, const std::filesystem::path& folder,
                        std::function<void(bool)> done) {
                       shell::show_in_file_manager(
                           entry, folder,
                           [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                           std::move(done));
                     }),
      auto_organizer_(
          os, state_, worker_,
          {.send =
               [this](std::string_view name, std::string_view payload_json) {
                 const QString event = QString::fromUtf8(name.data(), std::ssize(name));
                 const QString payload =
                     QString::fromUtf8(payload_json.data(), std::ssize(payload_json));
                 if (name == contract::kAutoOrganized) {
                   // A page away for long hears of the newest batches, the
                   // oldest of them summing up those before.
                   residency_.post(
                       event, payload,
                       {shell::AutoOrganizer::kMostHeldBatches,
                        [](const QString& older, const QString& newer) {
                          return QString::fromStdString(shell::AutoOrganizer::fold_organized(
                              older.toStdString(), newer.toStdString()));
                        }});
                 } else {
                   // The watching state: only the latest matters.
                   residency_.post(event, payload, true);
                 }
               },
           .notify = &shell::notify}),
      facilities_(
          [this] { return static_cast<QWidget*>(view_.get()); }, color_scheme_, journal_,
          [this] { residency_.page_ready(); },
          {.configure =
               [this](bool enabled, auto_organize::OrganizeSettings settings) {
                 if (!quitting_) {
                   auto_organizer_.configure(enabled, std::move(settings));
                 }
               },
           .start_at_login = [](bool enabled) { return shell::set_start_at_login(enabled); },
           .starts_at_login = [] { return shell::start_at_login_enabled(); }},
          [&os] { return os.desktop_path(); },
          [this](std::uint64_t batch, std::uint64_t index, shell::Facilities::Reply reply) {
            history_files_.show_row(batch, index, std::move(reply));
          }),
      run_facilities_(worker_, facilities_),
      transport_([this] { return view_->page()->url(); }, run_facilities_,
                 [this](std::string name, std::string args_json, shell::Transport::Done done) {
                   worker_.submit(std::move(name), std::move(args_json), std::move(done));
                 }),
      window_(view_.get()),
      residency_(
          {
              // No call unanswered (no command running, no box open) and no
              // dialog of the page's own open.
              .idle = [this] { return transport_.unanswered() == 0 && !journal_.keep(); },
              .discard =
                  [this] {
                    view_->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
                  },
              .restore =
                  [this] {
                    view_->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
                  },
              .deliver =
                  [this](const QString& name, const QString& payload) {
                    transport_.emit_event(name.toStdString(), payload.toStdString());
                  },
          },
          quiet) {
  view_->setWindowIcon(icon_);
  if (color_scheme_.current() != shell::scheme_from_palette(QApplication::palette())) {
    shell::state_system_scheme(view_->page(), color_scheme_.current());
  }
  QObject::connect(
      &color_scheme_, &shell::ColorScheme::changed, &residency_, [this](const QString& scheme) {
        // Only the latest scheme matters to a page that is away.
        residency_.post(QString::fromUtf8(contract::kAppearanceColorSchemeChanged.data(),
                                          std::ssize(contract::kAppearanceColorSchemeChanged)),
                        QString::fromStdString(json_string(scheme.toStdString())), true);
      });
  // A document loaded later (the page let go while hidden, then shown)
  // starts with the scheme of that moment.
  QObject::connect(
      &color_scheme_, &shell::ColorScheme::changed, view_.get(),
      [this](const QString& scheme) { shell::state_system_scheme(view_->page(), scheme); });
  QObject::connect(view_->page(), &QWebEnginePage::loadStarted, &residency_, [this] {
    residency_.page_loading();
    // A page that loads takes the history for empty: it hears otherwise
    // (a change while it was away is held for it anyway).
    if (undoable_) {
      tell_undoable();
    }
  });
  QObject::connect(&transport_, &shell::Transport::unanswered_changed, &residency_,
                   [this] { residency_.activity(); });
  // Owned by the residency, which goes before the view: the view's last
  // hide event, as it is destroyed, reaches no one.
  new shell::VisibilityFilter(
      view_.get(),
      [this](bool shown) {
        if (shown) {
          residency_.window_shown();
        } else {
          residency_.window_hidden();
        }
      },
      &residency_);
  // The colour dialog of the page's colour field: every colour pointed at
  // counts, and a cancel puts back the one from before.
  new shell::ColorDialogWatch(
      view_.get(),
      [this](const QString& color) {
        // Only the latest colour matters to a page that is away.
        residency_.post(qstr(contract::kPickerColor),
                        QString::fromStdString(json_string(color.toStdString())), true);
      },
      [this] { residency_.post(qstr(contract::kPickerCancelled), QStringLiteral("null")); },
      &residency_);
  connect_worker();
  // Published before the event loop runs, so before the page can ask.
  channel_.registerObject(QStringLiteral("tidex"), transport_.channel_object());
  // A close request hides the window unless the program is quitting.
  view_->installEventFilter(new shell::CloseToHide([this] { return quitting_; }, view_.get()));
}

Frontend::~Frontend() = default;

void Frontend::connect_worker() {
  // The page hears how far the running command is and whether it stopped
  // early; the tray's tooltip says what the status line says.
  QObject::connect(&worker_, &shell::CommandWorker::busy_changed, &transport_, [this](bool busy) {
    if (busy) {
      busy_since_.start();
    } else if (tray_) {
      tray_->icon()->setToolTip(QString());
    }
  });
  QObject::connect(
      &worker_, &shell::CommandWorker::progress, &residency_,
      [this](const QString& name, quint64 done, quint64 total) {
        // Only the latest figures matter to a page that is not ready yet.
        const std::string command = name.toStdString();
        residency_.post(qstr(contract::kRunProgress),
                        qstr(contract::payloads::payload_json(contract::payloads::RunProgress{
                            .command = command, .done = done, .total = total})),
                        true);
        if (tray_ && busy_since_.isValid() && busy_since_.elapsed() >= kProgressShownAfterMs) {
          tray_->icon()->setToolTip(shell::progress_text(name, done, total));
        }
      });
  QObject::connect(&worker_, &shell::CommandWorker::passed_over, &residency_,
                   [this](const QString& name, quint64 count) {
                     const std::string command = name.toStdString();
                     residency_.post(
                         qstr(contract::kRunPassedOver),
                         qstr(contract::payloads::payload_json(contract::payloads::RunPassedOver{
                             .command = command, .count = count})));
                   });
  QObject::connect(&worker_, &shell::CommandWorker::stopped_early, &residency_,
                   [this](const QString& name) {
                     const std::string command = name.toStdString();
                     residency_.post(qstr(contract::kRunStopped),
                                     qstr(contract::payloads::payload_json(
                                         contract::payloads::RunStopped{.command = command})));
                   });
  QObject::connect(&worker_, &shell::CommandWorker::history_recorded, &residency_,
                   [this](const QString& name, quint64 id, bool deletions, quint64 count) {
                     const std::string command = name.toStdString();
                     residency_.post(
                         qstr(contract::kHistoryRecorded),
                         qstr(contract::payloads::payload_json(contract::payloads::HistoryRecorded{
                             .command = command,
                             .batch = id,
                             .kind = deletions ? "deletions" : "moves",
                             .count = count})));
                   });
  QObject::connect(&worker_, &shell::CommandWorker::recorded_before_failure, &residency_,
                   [this](const QString& name, quint64 moves) {
                     const std::string command = name.toStdString();
                     residency_.post(
                         qstr(contract::kRunRecorded),
                         qstr(contract::payloads::payload_json(
                             contract::payloads::RunRecorded{.command = command, .moves = moves})));
                   });
}

void Frontend::tell_undoable() {
  residency_.post(qstr(contract::kHistoryUndoable),
                  undoable_ ? QStringLiteral("true") : QStringLiteral("false"), true);
}

std::expected<void, std::string> Frontend::start(bool hidden) {
  if (!hidden) {
    view_->show();
    view_->activateWindow();
  }
  auto tray = tray::create_tray(*this, icon_);
  if (!tray) {
    return std::unexpected(tray.error());
  }
  tray_ = std::move(*tray);
  // The menu opened: the window may be asked for, so the page starts loading.
  QObject::connect(tray_->menu(), &QMenu::aboutToShow, &residency_,
                   [this] { residency_.expect_window(); });
  return {};
}

void Frontend::show_window() {
  window_.show();
  window_.focus();
}

void Frontend::emit_event(std::string_view name, std::string_view payload_json) {
  residency_.post(QString::fromUtf8(name.data(), std::ssize(name)),
                  QString::fromUtf8(payload_json.data(), std::ssize(payload_json)));
}

void Frontend::ask_to_stop(std::function<void(bool)> answer) {
  show_window();
  shell::ask(view_.get(), QStringLiteral("Tidex"),
             QStringLiteral("処理中です。中止して終了しますか？"), shell::BoxKind::kWarning,
             std::move(answer));
}

void Frontend::quit(int status) {
  if (quitting_) {
    return;
  }
  quitting_ = true;
  auto_organizer_.configure(false, {});
  // The running command stops between two entries, as 中止 stops it.
  QObject::connect(&worker_, &shell::CommandWorker::stopped, &worker_,
                   [status] { QCoreApplication::exit(status); });
  worker_.shut_down();
}

// --- Program -------------------------------------------------------------------

Program::BeforeApplication::BeforeApplication(shell::Log& log) {
  if (log.file_error()) {
    std::fprintf(stderr, "tidex: no log file: %s\n", log.file_error()->c_str());
  }
  log.capture_qt_messages();
  shell::prepare_engine_environment();
  shell::register_asset_scheme();
}

Program::Program(int& argc, char** argv, platform::Platform& os)
    : os_(os),
      data_folder_(data_folder()),
      log_(QDir(data_folder_).filePath(QStringLiteral("logs")).toStdString(), config::kLogFileName,
           config::kLogFileMaxBytes),
      before_application_(log_),
      application_(argc, argv),
      instance_(data_folder_, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {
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
  if (qt_texts_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qt_texts_);
  }
}

int Program::run() {
  // A start at login finds the program running: nothing to show.
  const bool hidden = QCoreApplication::arguments().contains(QStringLiteral("--hidden"));
  const auto role = instance_.acquire(
      [this] {
        if (frontend_) {
          frontend_->show_window();
        }
      },
      !hidden);
  if (!instance_.notes().isEmpty()) {
    std::fprintf(stderr, "tidex: %s\n", qUtf8Printable(instance_.notes()));
  }
  if (role == shell::SingleInstance::Role::kHandedOver) {
    return 0;
  }
  if (role == shell::SingleInstance::Role::kNoAnswer) {
    return 1;
  }
  frontend_ = std::make_unique<Frontend>(os_, data_folder_);
  if (auto started = frontend_->start(hidden); !started) {
    std::fprintf(stderr, "tidex: set-up failed: %s\n", started.error().c_str());
    return 1;
  }
  shell::QuitSignals quit_signals([this] { frontend_->quit(0); });
  quit_signals.install();
  return QApplication::exec();
}

int run_application(int argc, char** argv) {
  if (has_flag(argc, argv, "--version")) {
    std::fputs(config::version_text().data(), stdout);
    return 0;
  }
  if (has_flag(argc, argv, "--help")) {
    std::fputs(shell::kSynopsis, stdout);
    const std::string_view quit = contract::kTrayQuit.label;
    std::printf(
        "Tidex tidies the top level of your Desktop folder. The window opens at start\n"
        "(with --hidden it stays hidden, in the tray); closing it hides it, and the\n"
        "tray menu's %.*s ends the program.\n",
        static_cast<int>(quit.size()), quit.data());
    return 0;
  }
  // Before anything is opened or written.
  if (auto refusal = platform::superuser_in_foreign_folders()) {
    std::fprintf(stderr, "tidex: %s\n", refusal->c_str());
    return platform::kForeignFoldersExitStatus;
  }
  Program program(argc, argv, platform::system_platform());
  return program.run();
}

}  // namespace tidex_lib
