// The file chooser the settings open for an excluded path, driven as a user
// would: a file, a folder, a link, a cancel, and its turn among the boxes.
#include "shell/path_chooser.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "shell/color_scheme.hpp"
#include "shell/facilities.hpp"
#include "shell/page_journal.hpp"
#include "wait.hpp"

namespace {

using nlohmann::json;
using tidex_lib::CallResult;

class PathChooserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    desktop_ = home_.filePath(QStringLiteral("デスクトップ"));
    ASSERT_TRUE(QDir().mkpath(desktop_ + "/プロジェクト"));
    QFile report(desktop_ + "/report 2026.pdf");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(desktop_ + "/report 2026.pdf", desktop_ + "/link.pdf"));
    window_.show();
  }

  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
        dialog->reject();
      }
    }
  }

  // The chooser that is shown, once it is.
  static QFileDialog* shown_chooser() {
    QFileDialog* found = nullptr;
    wait_until([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible() &&
            dialog->objectName() == QLatin1String(tidex_lib::shell::kPathChooserName)) {
          found = dialog;
        }
      }
      return found != nullptr;
    });
    return found;
  }

  void choose() {
    ASSERT_TRUE(shell_.handle("chooser:path", "{}", [this](CallResult result) {
      answers_.push_back(std::move(result));
    }));
  }

  QTemporaryDir home_;
  QString desktop_;
  QWidget window_;
  tidex_lib::shell::ColorScheme scheme_;
  tidex_lib::shell::PageJournal journal_;
  tidex_lib::shell::ShellFacilities shell_{
      [this] { return &window_; },
      scheme_,
      journal_,
      [] {},
      {},
      [this] {
        return std::optional(std::filesystem::path(QFile::encodeName(desktop_).toStdString()));
      }};
  std::vector<CallResult> answers_;
};

TEST_F(PathChooserTest, GivesThePathOfTheFileOrFolderChosenOnTheDesktop) {
  struct Case {
    const char* what;
    QString name;
  };
  const Case cases[] = {
      {"a file", QStringLiteral("report 2026.pdf")},
      {"a folder", QStringLiteral("プロジェクト")},
      {"a link, as itself", QStringLiteral("link.pdf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers_.clear();
    choose();
    QFileDialog* chooser = shown_chooser();
    ASSERT_NE(chooser, nullptr);
    // It opens at the Desktop, modal to the window.
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(desktop_).canonicalPath());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    chooser->selectFile(desktop_ + "/" + c.name);
    // As its 選択 button does.
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(wait_until([&] { return !answers_.empty(); }));
    ASSERT_TRUE(answers_[0].has_value()) << answers_[0].error();
    const json chosen = json::parse(*answers_[0]);
    EXPECT_EQ(chosen["path"], (desktop_ + "/" + c.name).toStdString());
    EXPECT_EQ(chosen["desktop"], desktop_.toStdString());
  }
}

TEST_F(PathChooserTest, ClosedWithoutAChoiceGivesNull) {
  choose();
  QFileDialog* chooser = shown_chooser();
  ASSERT_NE(chooser, nullptr);
  chooser->reject();
  ASSERT_TRUE(wait_until([&] { return !answers_.empty(); }));
  EXPECT_EQ(answers_[0], CallResult("null"));
}

// A question asked while the chooser is open waits until it has closed.
TEST_F(PathChooserTest, TakesItsTurnAmongTheBoxes) {
  choose();
  QFileDialog* chooser = shown_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(shell_.handle(R"(dialog:ask)", R"({"title":"Tidex","message":"q","kind":"warning"})",
                            [this](CallResult result) { answers_.push_back(std::move(result)); }));
  EXPECT_TRUE(window_.findChildren<QMessageBox*>().empty());
  chooser->reject();
  ASSERT_TRUE(wait_until([&] { return !window_.findChildren<QMessageBox*>().empty(); }));
  window_.findChildren<QMessageBox*>().front()->done(0);
  ASSERT_TRUE(wait_until([&] { return answers_.size() == 2; }));
  EXPECT_EQ(answers_, (std::vector<CallResult>{CallResult("null"), CallResult("false")}));
}

}  // namespace
