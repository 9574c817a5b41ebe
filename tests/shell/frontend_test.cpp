#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/main_window.hpp"
#include "shell/tray/tray.hpp"
#include "support/memory_platform.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::Frontend;
using tidex_lib::shell::PageResidency;
using tidex_lib::shell::Transport;
using namespace std::chrono_literals;

// Qt's warnings while one of these lives.
class QtWarnings {
 public:
  QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::record)) {}
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> recorded;
    return recorded;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
      lines().push_back(text.toStdString());
    }
  }
  QtMessageHandler previous_;
};

// A Desktop in memory whose renames wait at a gate while it is closed: a
// command that moves files runs as long as the test wants.
class GatedPlatform : public tidex_test::MemoryPlatform {
 public:
  using MemoryPlatform::MemoryPlatform;

  void close_gate() {
    const std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open_gate() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Renames that have reached the gate (waiting or through).
  int renames_begun() const { return renames_begun_; }

  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override {
    ++renames_begun_;
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
    return MemoryPlatform::rename_no_replace(from, to);
  }
  OsResult<void> rename_at(const tidex_lib::platform::FolderHandle& from_folder,
                           tidex_lib::platform::NativeNameView from,
                           const tidex_lib::platform::FolderHandle& to_folder,
                           tidex_lib::platform::NativeNameView to) override {
    ++renames_begun_;
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
    return MemoryPlatform::rename_at(from_folder, from, to_folder, to);
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = true;
  std::atomic<int> renames_begun_{0};
};

// A frontend on a Desktop held in memory, with its web storage in a folder of
// the test's temporary HOME (the engine may still write there after the
// frontend has gone; the HOME goes after the application); the page is
// loaded before the test goes on.
class FrontendTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    data_ = QDir::home().filePath(QString::fromUtf8(test->name()));
    ASSERT_TRUE(os_.add_file(kDesktop + "/report.pdf", "pdf"));
    ASSERT_TRUE(os_.add_file(kDesktop + "/notes.txt", "text"));
  }

  std::unique_ptr<Frontend> make_frontend(
      std::chrono::milliseconds quiet = tidex_lib::config::kPageQuietPeriod) {
    auto frontend = std::make_unique<Frontend>(os_, data_, quiet);
    QSignalSpy loaded(frontend->view().page(), &QWebEnginePage::loadFinished);
    EXPECT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000)) << "the page never loaded";
    return frontend;
  }

  // The reply to one call through the frontend's transport: ok and JSON.
  // (The page makes calls of its own meanwhile, with ids of its own.)
  static std::pair<bool, QString> call(Frontend& frontend, const QString& name,
                                       const QString& args) {
    constexpr double kId = 1e6;
    std::optional<std::pair<bool, QString>> answer;
    const auto connection = QObject::connect(&frontend.transport(), &Transport::reply,
                                             [&](double id, bool ok, const QString& json) {
                                               if (id == kId) {
                                                 answer.emplace(ok, json);
                                               }
                                             });
    frontend.transport().invoke(kId, name, args);
    const bool answered = wait_until([&] { return answer.has_value(); });
    QObject::disconnect(connection);
    return answered ? *answer : std::make_pair(false, QStringLiteral("(no reply)"));
  }

  const std::string kDesktop = "/home/user/Desktop";
  QString data_;
  GatedPlatform os_{kDesktop};
};

TEST_F(FrontendTest, CommandsRunOnTheGivenPlatformWithOneHistory) {
  auto frontend = make_frontend();
  const QString organize = QStringLiteral(R"({"prefix":"◇","excluded":[]})");

  const auto preview = call(*frontend, "get_organization_preview", organize);
  ASSERT_TRUE(preview.first) << preview.second.toStdString();
  EXPECT_TRUE(preview.second.contains("report.pdf") && preview.second.contains("◇PDF"))
      << preview.second.toStdString();

  EXPECT_EQ(call(*frontend, "organize_files", organize), std::make_pair(true, QString("2")));
  EXPECT_EQ(os_.snapshot(kDesktop), (std::map<std::string, std::string>{
                                        {"◇PDF", "dir"},
                                        {"◇PDF/report.pdf", "file:pdf"},
                                        {"◇TXT", "dir"},
                                        {"◇TXT/notes.txt", "file:text"},
                                    }));
  // The moves went into the frontend's own history: undo takes them back.
  EXPECT_TRUE(call(*frontend, "undo_last_operation", "{}").first);
  EXPECT_EQ(os_.snapshot(kDesktop).count("report.pdf"), 1u);
  EXPECT_EQ(os_.snapshot(kDesktop).count("notes.txt"), 1u);
  // Nothing reached the process's own (temporary) home.
  EXPECT_FALSE(QDir(QDir::homePath() + "/Desktop").exists());
}

TEST_F(FrontendTest, TheWindowAndThePageAnswerWhileACommandRuns) {
  auto frontend = make_frontend();
  // The test's own calls; the page makes calls of its own meanwhile.
  std::vector<std::pair<double, QString>> replies;
  QObject::connect(&frontend->transport(), &Transport::reply,
                   [&](double id, bool /*ok*/, const QString& json) {
                     if (id >= 1000) {
                       replies.emplace_back(id, json);
                     }
                   });
  os_.close_gate();
  frontend->transport().invoke(1001, "organize_files", R"({"prefix":"◇","excluded":[]})");
  frontend->transport().invoke(1002, "get_organization_preview", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(wait_until([&] { return os_.renames_begun() == 1; }));

  // The organise waits at its first rename; the GUI thread's timers fire and
  // the page runs script and answers meanwhile.
  bool fired = false;
  QTimer::singleShot(1, [&] { fired = true; });
  QVariant answer;
  frontend->view().page()->runJavaScript(QStringLiteral("6 * 7"),
                                         [&](const QVariant& value) { answer = value; });
  ASSERT_TRUE(wait_until([&] { return fired && answer.isValid(); }, 30000));
  EXPECT_EQ(answer.toInt(), 42);
  EXPECT_TRUE(replies.empty());

  os_.open_gate();
  ASSERT_TRUE(wait_until([&] { return replies.size() == 2; }));
  EXPECT_EQ(replies[0], std::make_pair(1001.0, QString("2")));
  // The preview ran after the organise: nothing is left to organise.
  EXPECT_EQ(replies[1], std::make_pair(1002.0, QString("[]")));
}

TEST_F(FrontendTest, QuitDuringWorkWaitsForTheCommandAndEndsWithZero) {
  auto frontend = make_frontend();
  os_.close_gate();
  frontend->transport().invoke(1, "organize_files", R"({"prefix":"◇","excluded":[]})");
  frontend->transport().invoke(2, "undo_last_operation", "{}");  // queued: dropped at quit
  ASSERT_TRUE(wait_until([&] { return os_.renames_begun() == 1; }));

  bool opened_before_exit = false;
  QTimer::singleShot(0, [&] {
    frontend->quit(0);
    frontend->quit(3);  // a second request (another signal) changes nothing
    // Had quit ended the loop at once, exec would return before this.
    QTimer::singleShot(50, [&] {
      opened_before_exit = true;
      os_.open_gate();
    });
  });
  const int status = QApplication::exec();
  os_.open_gate();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(opened_before_exit);
  // Quitting stopped the organise after the move that was under way: the
  // first file moved, the second stayed, none is lost.
  EXPECT_EQ(os_.snapshot(kDesktop), (std::map<std::string, std::string>{
                                        {"◇PDF", "dir"},
                                        {"◇PDF/report.pdf", "file:pdf"},
                                        {"notes.txt", "file:text"},
                                    }));
}

// The box the program shows, once it is open.
QMessageBox* open_box() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

// 終了 from the tray while a command runs asks first (No by default); No
// goes on working, Yes stops the command between two entries and quits.
// With nothing running it quits without a question.
TEST_F(FrontendTest, QuittingFromTheTrayDuringWorkAsksFirst) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  os_.close_gate();
  frontend->transport().invoke(1, "organize_files", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(wait_until([&] { return os_.renames_begun() == 1; }));

  tidex_lib::tray::on_menu_item(*frontend, "quit");
  QMessageBox* box = nullptr;
  ASSERT_TRUE(wait_until([&] { return (box = open_box()) != nullptr; }));
  EXPECT_EQ(box->text(), QStringLiteral("処理中です。中止して終了しますか？"));
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
  box->button(QMessageBox::No)->click();
  ASSERT_TRUE(wait_until([&] { return open_box() == nullptr; }));

  bool quit_without_asking = false;
  QTimer::singleShot(0, [&] {
    // Still working after No: the menu asks again, and Yes quits.
    tidex_lib::tray::on_menu_item(*frontend, "quit");
    QTimer::singleShot(100, [&] {
      QMessageBox* again = open_box();
      quit_without_asking = again == nullptr;
      if (again != nullptr) {
        again->button(QMessageBox::Yes)->click();
      }
      QTimer::singleShot(50, [&] { os_.open_gate(); });
    });
  });
  const int status = QApplication::exec();
  os_.open_gate();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(quit_without_asking);
  // Stopped after the move under way: the first file moved, the other stayed.
  EXPECT_EQ(os_.snapshot(kDesktop), (std::map<std::string, std::string>{
                                        {"◇PDF", "dir"},
                                        {"◇PDF/report.pdf", "file:pdf"},
                                        {"notes.txt", "file:text"},
                                    }));
}

TEST_F(FrontendTest, QuittingFromTheTrayWhenIdleAsksNothing) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  bool asked = false;
  QTimer::singleShot(0, [&] {
    tidex_lib::tray::on_menu_item(*frontend, "quit");
    asked = open_box() != nullptr;
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(asked);
}

TEST_F(FrontendTest, StopEndsTheRunningCommandBetweenTwoEntries) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  // The page hears progress and the stop before the reply, in that order.
  std::vector<std::string> heard;
  QObject::connect(&frontend->transport(), &Transport::page_event,
                   [&](const QString& name, const QString& payload) {
                     if (name.startsWith("run:")) {
                       heard.push_back((name + " " + payload).toStdString());
                     }
                   });
  QObject::connect(&frontend->transport(), &Transport::reply,
                   [&](double id, bool ok, const QString& json) {
                     if (id >= 1000) {
                       heard.push_back(std::to_string(static_cast<int>(id)) + (ok ? " ok " : " ") +
                                       json.toStdString());
                     }
                   });
  os_.close_gate();
  frontend->transport().invoke(1001, "organize_files", R"({"prefix":"◇","excluded":[]})");
  // Held at its first rename, once its start is reported.
  ASSERT_TRUE(wait_until([&] { return os_.renames_begun() == 1 && heard.size() == 1; }));
  frontend->transport().invoke(1002, "run:stop", "{}");
  os_.open_gate();
  ASSERT_TRUE(wait_until([&] { return heard.size() == 5; })) << heard.size();
  EXPECT_EQ(heard, (std::vector<std::string>{
                       R"(run:progress {"command":"organize_files","done":0,"total":2})",
                       "1002 ok null",
                       R"(run:progress {"command":"organize_files","done":1,"total":2})",
                       R"(run:stopped {"command":"organize_files"})",
                       "1001 ok 1",
                   }));
  EXPECT_EQ(os_.snapshot(kDesktop).count("notes.txt"), 1u);
  // The move made before the stop is one batch: undo takes it back.
  EXPECT_EQ(call(*frontend, "undo_last_operation", "{}"), std::make_pair(true, QString("1")));
  EXPECT_EQ(os_.snapshot(kDesktop).count("report.pdf"), 1u);
  // The next command is not stopped by the earlier request.
  EXPECT_EQ(call(*frontend, "organize_files", R"({"prefix":"◇","excluded":[]})"),
            std::make_pair(true, QString("2")));
  EXPECT_TRUE(frontend->tray()->icon()->toolTip().isEmpty());  // idle again
}

// A run that fails part-way tells the page how many moves it recorded,
// before its error: the page's history shows them, and undo takes them back.
TEST_F(FrontendTest, AFailedRunTellsWhatItRecordedBeforeItsError) {
  // notes.txt, listed second, finds a file where its folder should be.
  ASSERT_TRUE(os_.add_file(kDesktop + "/◇TXT", "in the way"));
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  // Events reach a page once it said it is ready; until then they are held.
  ASSERT_TRUE(wait_until(
      [&] { return frontend->residency().page_state() == PageResidency::PageState::kReady; },
      30000));
  std::vector<std::string> heard;
  QObject::connect(&frontend->transport(), &Transport::page_event,
                   [&](const QString& name, const QString& payload) {
                     if (name == "run:recorded" || name == "history:recorded") {
                       heard.push_back((name + " " + payload).toStdString());
                     }
                   });
  QObject::connect(&frontend->transport(), &Transport::reply,
                   [&](double id, bool ok, const QString&) {
                     if (id == 1001 || id == 1002) {
                       heard.push_back(ok ? "ok" : "failed");
                     }
                   });
  frontend->transport().invoke(1001, "organize_files", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(wait_until([&] { return heard.size() == 3; })) << heard.size();
  EXPECT_EQ(
      heard,
      (std::vector<std::string>{
          R"(history:recorded {"command":"organize_files","batch":1,"kind":"moves","count":1})",
          R"(run:recorded {"command":"organize_files","moves":1})",
          "failed",
      }));
  EXPECT_EQ(call(*frontend, "undo_last_operation", "{}"), std::make_pair(true, QString("1")));
  EXPECT_EQ(os_.snapshot(kDesktop).count("report.pdf"), 1u);

  // A deletion's record is told before its reply too, under the next id:
  // undo made none.
  heard.clear();
  ASSERT_TRUE(os_.add_folder(kDesktop + "/新しいフォルダー"));
  frontend->transport().invoke(1002, "delete_new_folders", R"({"excluded":[]})");
  ASSERT_TRUE(wait_until([&] { return heard.size() == 2; })) << heard.size();
  EXPECT_EQ(
      heard,
      (std::vector<std::string>{
          R"(history:recorded {"command":"delete_new_folders","batch":2,"kind":"deletions","count":1})",
          "ok",
      }));
}

// An undo that finds a moved file gone tells the page how many it passed
// over, as the event's record, before its reply.
TEST_F(FrontendTest, AnUndoThatFindsEntriesGoneTellsHowManyBeforeItsReply) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until(
      [&] { return frontend->residency().page_state() == PageResidency::PageState::kReady; },
      30000));
  EXPECT_EQ(call(*frontend, "organize_files", R"({"prefix":"◇","excluded":[]})"),
            std::make_pair(true, QString("2")));
  ASSERT_TRUE(os_.remove_file(kDesktop + "/◇PDF/report.pdf").has_value());
  std::vector<std::string> heard;
  QObject::connect(&frontend->transport(), &Transport::page_event,
                   [&](const QString& name, const QString& payload) {
                     if (name == "run:passed-over") {
                       heard.push_back((name + " " + payload).toStdString());
                     }
                   });
  QObject::connect(&frontend->transport(), &Transport::reply,
                   [&](double id, bool ok, const QString& json) {
                     if (id == 1002) {
                       heard.push_back((ok ? "ok " : "failed ") + json.toStdString());
                     }
                   });
  frontend->transport().invoke(1002, "undo_last_operation", "{}");
  ASSERT_TRUE(wait_until([&] { return heard.size() == 2; })) << heard.size();
  EXPECT_EQ(heard, (std::vector<std::string>{
                       R"(run:passed-over {"command":"undo_last_operation","count":1})",
                       "ok 1",
                   }));
  EXPECT_EQ(os_.snapshot(kDesktop).count("notes.txt"), 1u);
}

TEST_F(FrontendTest, AHiddenStartPutsOnlyTheIconInTheTray) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start(/*hidden=*/true).has_value());
  ASSERT_NE(frontend->tray(), nullptr);
  EXPECT_FALSE(frontend->view().isVisible());
  QAction* toggle = frontend->tray()->menu()->findChild<QAction*>("toggle");
  ASSERT_NE(toggle, nullptr);
  toggle->trigger();
  EXPECT_TRUE(frontend->view().isVisible());
}

TEST_F(FrontendTest, TheTrayWorksOnTheFrontendsOwnWindow) {
  auto frontend = make_frontend();
  // Another top-level window with the same label is not the program's.
  QWidget decoy;
  decoy.setObjectName(frontend->view().objectName());
  decoy.show();

  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_NE(frontend->tray(), nullptr);
  EXPECT_TRUE(frontend->view().isVisible());
  QAction* toggle = frontend->tray()->menu()->findChild<QAction*>("toggle");
  ASSERT_NE(toggle, nullptr);

  toggle->trigger();
  EXPECT_FALSE(frontend->view().isVisible());
  EXPECT_TRUE(decoy.isVisible());
  toggle->trigger();
  EXPECT_TRUE(frontend->view().isVisible());

  // A close request hides the window; a second start shows it again.
  EXPECT_FALSE(frontend->view().close());
  EXPECT_FALSE(frontend->view().isVisible());
  frontend->show_window();
  EXPECT_TRUE(frontend->view().isVisible());
}

// A renderer that dies (crashed by a compromised page, killed, out of
// memory) leaves no blank window: the page loads again and answers.
TEST_F(FrontendTest, APageWhoseRendererDiedLoadsAgain) {
  auto frontend = make_frontend();
  QWebEnginePage* page = frontend->view().page();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QSignalSpy terminated(page, &QWebEnginePage::renderProcessTerminated);
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return !terminated.isEmpty(); }, 30000));
    EXPECT_NE(terminated[0][0].value<QWebEnginePage::RenderProcessTerminationStatus>(),
              QWebEnginePage::NormalTerminationStatus);
    ASSERT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000)) << "never loaded again";
    EXPECT_TRUE(loaded[0][0].toBool());
    EXPECT_NE(page->renderProcessPid(), renderer);
    QVariant answer;
    page->runJavaScript(QStringLiteral("document.getElementById('app') !== null"),
                        [&](const QVariant& value) { answer = value; });
    ASSERT_TRUE(wait_until([&] { return answer.isValid(); }, 30000));
    EXPECT_TRUE(answer.toBool());
  }
}

// What the page's script reads of the system's scheme as the document
// starts: the shell's own answer, and after a change, in the next document.
TEST_F(FrontendTest, ThePageKnowsTheSystemSchemeBeforeItsScriptsRun) {
  auto frontend = make_frontend();
  QWebEnginePage* page = frontend->view().page();
  const auto stated = [&] {
    QVariant answer;
    page->runJavaScript(QStringLiteral("String(window.tidexSystemScheme)"),
                        [&](const QVariant& value) { answer = value; });
    EXPECT_TRUE(wait_until([&] { return answer.isValid(); }, 10000)) << "no answer from the page";
    return answer.toString();
  };
  const auto facility = call(*frontend, "appearance:color_scheme", "{}");
  ASSERT_TRUE(facility.first) << facility.second.toStdString();
  EXPECT_EQ("\"" + stated() + "\"", facility.second);

  const QString other = stated() == QStringLiteral("dark") ? "light" : "dark";
  tidex_lib::shell::state_system_scheme(page, other);
  tidex_lib::shell::state_system_scheme(page, other);  // replaces, never adds
  EXPECT_EQ(page->scripts().find(QStringLiteral("system-scheme")).size(), 1);
  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  page->triggerAction(QWebEnginePage::Reload);
  ASSERT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000));
  EXPECT_EQ(stated(), other);
}

// The first paint shows its markup of the default settings in the window's
// first document only: every later one (reloaded, after its renderer died)
// is told it is not the first, before its scripts run.
TEST_F(FrontendTest, OnlyTheFirstDocumentIsToldItIsTheFirst) {
  auto frontend = make_frontend();
  QWebEnginePage* page = frontend->view().page();
  const auto told = [&] {
    QVariant answer;
    page->runJavaScript(QStringLiteral("String(window.tidexLoadedBefore)"),
                        [&](const QVariant& value) { answer = value; });
    EXPECT_TRUE(wait_until([&] { return answer.isValid(); }, 10000)) << "no answer from the page";
    return answer.toString();
  };
  EXPECT_EQ(told(), "undefined");

  QSignalSpy reloaded(page, &QWebEnginePage::loadFinished);
  page->triggerAction(QWebEnginePage::Reload);
  ASSERT_TRUE(wait_until([&] { return !reloaded.isEmpty(); }, 30000));
  EXPECT_EQ(told(), "true");

  QSignalSpy loaded_again(page, &QWebEnginePage::loadFinished);
  ASSERT_EQ(::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(wait_until([&] { return !loaded_again.isEmpty(); }, 30000)) << "never loaded again";
  EXPECT_EQ(told(), "true");
  EXPECT_EQ(page->scripts().find(QStringLiteral("loaded-before")).size(), 1);
}

TEST_F(FrontendTest, TeardownReleasesThePageBeforeItsProfile) {
  QtWarnings warnings;
  {
    auto frontend = make_frontend();
    ASSERT_TRUE(frontend->start().has_value());
    const auto answer = call(*frontend, "appearance:color_scheme", "{}");
    EXPECT_TRUE(answer.first) << answer.second.toStdString();
  }
  for (const auto& line : QtWarnings::lines()) {
    EXPECT_EQ(line.find("still not deleted"), std::string::npos) << line;
  }
}

// The page's text in the element matched by `selector` (no quotes in it),
// read by script; "(none)" when nothing matches.
QString text_of(QWebEnginePage* page, const QString& selector) {
  QVariant answer;
  page->runJavaScript(
      QStringLiteral("document.querySelector('%1')?.textContent ?? '(none)'").arg(selector),
      [&](const QVariant& value) { answer = value; });
  EXPECT_TRUE(wait_until([&] { return answer.isValid(); }, 10000)) << "no answer from the page";
  return answer.toString();
}

bool ready(Frontend& frontend) {
  return frontend.residency().page_state() == PageResidency::PageState::kReady;
}

bool discarded(Frontend& frontend) {
  return frontend.view().page()->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
}

TEST_F(FrontendTest, AHiddenIdlePageIsLetGoAndComesBackShowingWhatItShowed) {
  auto frontend = make_frontend(100ms);
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000)) << "the page never said ready";
  ASSERT_TRUE(wait_until([&] { return frontend->journal().recorded(); }));
  // What the page shows, as it would have recorded it after an organise.
  ASSERT_TRUE(call(*frontend, "page:record",
                   R"({"status":"2 個のファイルを整理しました。","view":"main","keep":false,)"
                   R"("history":[{"time":"09:15:02","msg":"2 個のファイルを整理しました。"}]})")
                  .first);
  const qint64 renderer = frontend->view().page()->renderProcessPid();
  EXPECT_GT(renderer, 0);

  frontend->view().hide();
  ASSERT_TRUE(wait_until([&] { return discarded(*frontend); }));
  EXPECT_EQ(frontend->residency().page_state(), PageResidency::PageState::kDiscarded);
  // The renderer's end is no crash: the page is not loaded again behind it.
  QSignalSpy loads(frontend->view().page(), &QWebEnginePage::loadStarted);
  EXPECT_FALSE(wait_until([&] { return !loads.isEmpty(); }, 1000));
  EXPECT_TRUE(discarded(*frontend));

  frontend->show_window();
  EXPECT_EQ(frontend->view().page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  EXPECT_EQ(text_of(frontend->view().page(), "[role=status]"), "2 個のファイルを整理しました。");
  EXPECT_EQ(text_of(frontend->view().page(), ".entry .msg"), "2 個のファイルを整理しました。");
  // The access rule still sees the page's own origin.
  EXPECT_TRUE(call(*frontend, "appearance:color_scheme", "{}").first);
}

TEST_F(FrontendTest, APageIsNotLetGoWhileACommandRuns) {
  auto frontend = make_frontend(50ms);
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  os_.close_gate();
  std::optional<QString> reply;
  QObject::connect(&frontend->transport(), &Transport::reply,
                   [&](double id, bool /*ok*/, const QString& json) {
                     if (id == 7001) {
                       reply = json;
                     }
                   });
  frontend->transport().invoke(7001, "organize_files", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(wait_until([&] { return os_.renames_begun() == 1; }));

  frontend->view().hide();
  // Twenty quiet periods pass with the command still running.
  EXPECT_FALSE(wait_until([&] { return discarded(*frontend); }, 1000));
  EXPECT_TRUE(ready(*frontend));

  os_.open_gate();
  ASSERT_TRUE(wait_until([&] { return reply.has_value(); }));
  EXPECT_EQ(*reply, "2");
  ASSERT_TRUE(wait_until([&] { return discarded(*frontend); }));
}

TEST_F(FrontendTest, ATrayActionWhileThePageIsAwayReachesItOnceItIsBack) {
  auto frontend = make_frontend(50ms);
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  frontend->view().hide();
  ASSERT_TRUE(wait_until([&] { return discarded(*frontend); }));

  QSignalSpy sent(&frontend->transport(), &Transport::page_event);
  QAction* today = frontend->tray()->menu()->findChild<QAction*>("today");
  ASSERT_NE(today, nullptr);
  today->trigger();
  EXPECT_TRUE(frontend->view().isVisible());
  EXPECT_TRUE(sent.isEmpty());  // held: the page is loading
  EXPECT_EQ(frontend->residency().held_events(), 1u);

  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][0].toString(), "tray-action-today");
  // The page got it and opened the folder-name dialog.
  ASSERT_TRUE(wait_until(
      [&] { return text_of(frontend->view().page(), "[role=dialog]") != "(none)"; }, 10000));
  // It asked to be kept while its dialog is open.
  ASSERT_TRUE(wait_until([&] { return frontend->journal().keep(); }));
  frontend->view().hide();
  EXPECT_FALSE(wait_until([&] { return discarded(*frontend); }, 500));
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(FrontendTest, EventsStillGoOutAfterTheDocumentChangedItsFragment) {
  auto frontend = make_frontend();
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  QVariant done;
  frontend->view().page()->runJavaScript(QStringLiteral("location.hash = 'x'; 1"),
                                         [&](const QVariant& value) { done = value; });
  ASSERT_TRUE(wait_until([&] { return done.isValid(); }, 10000));
  QCoreApplication::processEvents();

  QSignalSpy sent(&frontend->transport(), &Transport::page_event);
  frontend->emit_event("tray-action-settings", "null");
  EXPECT_EQ(sent.size(), 1);
}

// The page hears whether undo has a batch to take back: when a command or
// undo changes it, and again, as the page loads, after it was let go.
TEST_F(FrontendTest, ThePageHearsWhetherThereIsABatchToUndo) {
  auto frontend = make_frontend(100ms);
  ASSERT_TRUE(frontend->start().has_value());
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  QSignalSpy sent(&frontend->transport(), &Transport::page_event);
  const auto undoable_said = [&] {
    std::vector<QString> said;
    for (const QList<QVariant>& event : sent) {
      if (event[0].toString() == "history:undoable") {
        said.push_back(event[1].toString());
      }
    }
    return said;
  };
  const QString organize = QStringLiteral(R"({"prefix":"◇","excluded":[]})");

  // Nothing to organise changes nothing; a preview changes nothing.
  EXPECT_TRUE(call(*frontend, "get_organization_preview", organize).first);
  EXPECT_EQ(call(*frontend, "organize_files", organize), std::make_pair(true, QString("2")));
  ASSERT_TRUE(wait_until([&] { return undoable_said().size() == 1; }));
  EXPECT_EQ(undoable_said(), std::vector<QString>{"true"});
  EXPECT_EQ(call(*frontend, "organize_files", organize), std::make_pair(true, QString("0")));
  EXPECT_TRUE(call(*frontend, "undo_last_operation", "{}").first);
  ASSERT_TRUE(wait_until([&] { return undoable_said().size() == 2; }));
  EXPECT_EQ(undoable_said(), (std::vector<QString>{"true", "false"}));
  // A failed undo on an empty history says nothing new.
  EXPECT_FALSE(call(*frontend, "undo_last_operation", "{}").first);

  // Organised again while the page is away: the page loaded again hears it.
  frontend->view().hide();
  ASSERT_TRUE(wait_until([&] { return discarded(*frontend); }));
  EXPECT_EQ(call(*frontend, "organize_files", organize), std::make_pair(true, QString("2")));
  frontend->show_window();
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  ASSERT_TRUE(wait_until([&] { return undoable_said().size() == 3; }));
  EXPECT_EQ(undoable_said().back(), "true");

  // Let go once more with nothing changed: the page loaded again hears it too.
  frontend->view().hide();
  ASSERT_TRUE(wait_until([&] { return discarded(*frontend); }));
  frontend->show_window();
  ASSERT_TRUE(wait_until([&] { return ready(*frontend); }, 30000));
  ASSERT_TRUE(wait_until([&] { return undoable_said().size() == 4; }));
  EXPECT_EQ(undoable_said().back(), "true");
}

}  // namespace
