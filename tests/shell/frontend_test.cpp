#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory_platform.hpp"
#include "shell/app.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::Frontend;
using tidex_lib::shell::Transport;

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

  std::unique_ptr<Frontend> make_frontend() {
    auto frontend = std::make_unique<Frontend>(os_, data_);
    QSignalSpy loaded(frontend->view().page(), &QWebEnginePage::loadFinished);
    EXPECT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000)) << "the page never loaded";
    return frontend;
  }

  // The reply to one call through the frontend's transport: ok and JSON.
  static std::pair<bool, QString> call(Frontend& frontend, const QString& name,
                                       const QString& args) {
    QSignalSpy replies(&frontend.transport(), &Transport::reply);
    frontend.transport().invoke(1, name, args);
    if (replies.size() != 1) {
      return {false, QStringLiteral("(no reply)")};
    }
    return {replies[0][1].toBool(), replies[0][2].toString()};
  }

  const std::string kDesktop = "/home/user/Desktop";
  QString data_;
  tidex_test::MemoryPlatform os_{kDesktop};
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

}  // namespace
