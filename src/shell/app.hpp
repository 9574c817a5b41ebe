#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QTranslator>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <expected>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "contract/limits.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/auto_organizer.hpp"
#include "shell/color_scheme.hpp"
#include "shell/command_worker.hpp"
#include "shell/config.hpp"
#include "shell/facilities.hpp"
#include "shell/history_files.hpp"
#include "shell/logging.hpp"
#include "shell/main_window.hpp"
#include "shell/page_journal.hpp"
#include "shell/page_residency.hpp"
#include "shell/single_instance.hpp"
#include "shell/transport.hpp"
#include "shell/tray/tray.hpp"

// The program: its start, the parts it owns and the order they go in.
namespace tidex_lib {

namespace platform {
class Platform;
}

// Runs the program on the operating system's own layer: parses
// --version/--help, refuses to go on as root in another user's folders
// (platform/foreign_folders.hpp), then runs a Program. Returns the process's
// exit status: 0 after "終了" (or SIGTERM, SIGINT), 0 when another instance
// was asked to show its window instead, kForeignFoldersExitStatus after such
// a refusal, and 1 when start-up failed.
int run_application(int argc, char** argv);

// What a running instance shows, and the way from its page to the commands:
// the window with the embedded page on the persistent web profile, the web
// channel with the transport, the worker that runs the commands (and keeps
// the history of moves), and the tray icon. It is also the running program
// as the tray's handlers see it.
//
// The members are declared in the order in which they may be built, and the
// compiler destroys them in reverse, which is the order the web engine and
// the tray need: the tray icon and its menu first, then the view with its
// page, then the channel and the transport, then the worker (waiting for a
// command still running), then the profile.
//
// While the window is hidden and nothing is in flight, the page is let go
// (page_residency.hpp) and loaded again when the window is shown; what it
// showed is kept in the journal meanwhile, and events for it wait.
class Frontend : public tray::App {
 public:
  // Builds the window (not yet shown) and starts loading the page. The web
  // storage lives below `data_folder`; commands run on `os`, which must
  // outlive the frontend. The page is let go after `quiet` hidden and idle.
  Frontend(platform::Platform& os, const QString& data_folder,
           std::chrono::milliseconds quiet = config::kPageQuietPeriod);
  ~Frontend() override;

  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // Shows and focuses the window (unless `hidden`: the program then starts
  // in the tray), then puts the icon in the tray. Fails with the reason when
  // the tray could not be built.
  std::expected<void, std::string> start(bool hidden = false);

  // How long a command runs before its progress shows (the page waits as
  // long before it shows it in the status line).
  static constexpr qint64 kProgressShownAfterMs = contract::limits::kProgressDelayMs;

  // Shows and focuses the window (what a second start asks for).
  void show_window();

  // tray::App: the window is the view; quitting lets the window's close go
  // ahead, lets the running command end (the commands queued behind it are
  // dropped) and then ends the event loop with exit(), which, unlike quit(),
  // does not first ask the hidden window to close. The event loop runs on
  // meanwhile: a second start still gets the window shown.
  tray::Window* main_window() override { return &window_; }
  void emit_event(std::string_view name, std::string_view payload_json) override;
  void quit(int status) override;
  // A command of the page is queued or runs.
  bool working() const override { return worker_.running_command(); }
  // "処理中です。中止して終了しますか？" over the window, shown for it.
  void ask_to_stop(std::function<void(bool)> answer) override;

  // The parts, for tests.
  QWebEngineView& view() { return *view_; }
  shell::Transport& transport() { return transport_; }
  shell::CommandWorker& worker() { return worker_; }
  shell::AutoOrganizer& auto_organizer() { return auto_organizer_; }
  shell::PageResidency& residency() { return residency_; }
  shell::PageJournal& journal() { return journal_; }
  // Null until start() has built it.
  tray::Tray* tray() { return tray_.get(); }

 private:
  // Passes the worker's progress on to the page and the tray.
  void connect_worker();
  // Tells the page whether the history holds a batch to undo (held for a
  // page that is away or loading, the latest only).
  void tell_undoable();

  // The members in the order they are made. The window and its page come
  // right after the web engine's profile: the page's load (the renderer's
  // start above all) runs on while the rest is set up, the window's icon and
  // the system's colour scheme included. Until the event loop runs, the
  // engine cannot go on with the load, so the icon's image is read on a
  // thread of its own while the engine starts (the first image read loads
  // Qt's image format plugins: 7 ms, docs/performance.md).
  bool quitting_ = false;
  std::future<QImage> icon_image_;
  shell::AssetSchemeHandler scheme_handler_;
  shell::OwnSchemeOnly interceptor_;
  std::unique_ptr<QWebEngineProfile> profile_;
  QWebChannel channel_;                     // its objects are published before the page can ask
  std::unique_ptr<QWebEngineView> view_;    // with its page
  QIcon icon_;                              // the window's and the tray's
  shell::ColorScheme color_scheme_;         // stated to each document the page loads
  std::shared_ptr<state::AppState> state_;  // the history of moves
  shell::CommandWorker worker_;             // runs on `os`, with the history
  shell::HistoryFiles history_files_;       // files:show, its rows read on the worker
  shell::AutoOrganizer auto_organizer_;     // its batches run on the worker
  shell::PageJournal journal_;
  shell::ShellFacilities facilities_;
  shell::RunFacilities run_facilities_;  // run:stop, then the shell's facilities
  shell::Transport transport_;
  shell::WidgetWindow window_;        // the view, as the tray sees it
  shell::PageResidency residency_;    // when the page is let go
  std::unique_ptr<tray::Tray> tray_;  // the icon and its menu
  QElapsedTimer busy_since_;          // since the worker last became busy
  bool undoable_ = false;             // the history holds a batch (GUI thread)
};

// The whole program in one process: the log, the web engine's environment,
// the application with Qt's texts in the user's language, the single
// instance, and the frontend once this is the only instance. Members in the
// order of start-up; destroyed in reverse, the frontend goes before the
// application and the log last, so it records what Qt says until the end.
class Program {
 public:
  // Opens the log, sets the web engine's environment and creates the
  // application. `argc` and `argv` must outlive the program. Commands run on
  // `os`, which must outlive it too.
  Program(int& argc, char** argv, platform::Platform& os);

  // Takes the instance lock, or asks the running instance to show its window
  // and returns 0 (1 when it does not answer), saying so on standard error;
  // otherwise builds and starts the frontend and runs the event loop.
  // Returns the exit status (1 when the set-up failed).
  int run();

 private:
  // What must happen before the application exists: Qt's messages go to the
  // log, the web engine gets its environment and the page's URL scheme.
  struct BeforeApplication {
    explicit BeforeApplication(shell::Log& log);
  };

  platform::Platform& os_;
  QString data_folder_;
  shell::Log log_;
  BeforeApplication before_application_;
  QApplication application_;
  QTranslator qt_texts_;
  shell::SingleInstance instance_;
  std::unique_ptr<Frontend> frontend_;
};

}  // namespace tidex_lib
