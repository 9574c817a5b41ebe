// The boxes over the main window under a real window manager: clicks and keys
// go through the X server (xdotool), so the window manager decides which
// window is active, as on a desktop. tests/shell/window_manager_test.sh runs
// these cases on an Xvfb display with openbox; elsewhere they skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "core/bridge.hpp"
#include "shell/color_scheme.hpp"
#include "shell/facilities.hpp"
#include "shell/main_window.hpp"
#include "shell/page_journal.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::CallResult;

// What reached the main window: the times it became the active window, and
// the mouse presses delivered to it (a box modal to it keeps them away).
class WindowEvents : public QObject {
 public:
  explicit WindowEvents(const std::unique_ptr<QWebEngineView>& window) : window_(window) {}
  int activations = 0;
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!window_) {
      return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowActivate && watched == window_.get()) {
      ++activations;
    }
    // Qt hands a press to the native window first, then to its widgets.
    if (event->type() == QEvent::MouseButtonPress && watched == window_->windowHandle()) {
      ++presses;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const std::unique_ptr<QWebEngineView>& window_;
};

class WindowManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.reset(
        tidex_lib::shell::create_main_window(&profile_, &channel_, QStringLiteral("light")));
    QApplication::instance()->installEventFilter(&events_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == window_.get(); }))
        << "the window manager never made the new window active";
  }

  void TearDown() override {
    // Whatever box a failed case left open is closed unanswered.
    for (QMessageBox* box :
         window_ ? window_->findChildren<QMessageBox*>() : QList<QMessageBox*>()) {
      box->done(0);
    }
  }

  // Asks the question the page asks before deleting.
  void ask(const char* message) {
    const std::string args =
        std::string(R"({"title":"Tidex","kind":"warning","message":")") + message + "\"}";
    ASSERT_TRUE(shell_.handle(
        "dialog:ask", args, [this](CallResult result) { answers_.push_back(std::move(result)); }));
  }

  // The box the window shows, or null.
  QMessageBox* shown_box() const {
    for (QMessageBox* box : window_->findChildren<QMessageBox*>()) {
      if (box->isVisible()) {
        return box;
      }
    }
    return nullptr;
  }

  // Whether the box showing `text` is shown and is the active window.
  bool box_is_active(const QString& text) const {
    QMessageBox* box = shown_box();
    return box && box->text() == text && QApplication::activeWindow() == box;
  }

  static void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
  }

  // A click on the window's lower left corner, away from the box, as a user
  // clicks the window behind a box; returns once the window manager has
  // activated the window for it (or two seconds have passed, for a window
  // manager that gives the focus to the box itself).
  void click_window() {
    const int before = events_.activations;
    const QRect area = window_->geometry();
    xdotool({"mousemove", QString::number(area.left() + 40), QString::number(area.bottom() - 40),
             "click", "1"});
    wait_until([&] { return events_.activations > before; }, 2000);
  }

  // A key pressed on whatever window has the keyboard.
  static void press(const QString& key) { xdotool({"key", key}); }

  bool answered(std::size_t count) {
    return wait_until([&] { return answers_.size() >= count; });
  }

  QWebEngineProfile profile_;
  QWebChannel channel_;
  std::unique_ptr<QWebEngineView> window_;
  WindowEvents events_{window_};
  tidex_lib::shell::ColorScheme scheme_;
  tidex_lib::shell::PageJournal journal_;
  tidex_lib::shell::ShellFacilities shell_{[this] { return static_cast<QWidget*>(window_.get()); },
                                           scheme_, journal_, [] {}};
  std::vector<CallResult> answers_;
};

// A click on the window behind a box makes the window manager activate the
// window; the click does not reach the page, and the box takes the keyboard
// back, so its keys still answer it. Every one of them keeps the files (No is
// the default button).
TEST_F(WindowManagerTest, ClickingTheWindowLeavesTheKeysWithTheBox) {
  for (const char* key : {"Escape", "Return", "KP_Enter"}) {
    SCOPED_TRACE(key);
    answers_.clear();
    ask("ごみ箱を完全に空にしますか？");
    ASSERT_TRUE(wait_until([&] { return box_is_active("ごみ箱を完全に空にしますか？"); }));

    click_window();
    EXPECT_EQ(events_.presses, 0);
    // The window manager activated the window for the click; the box is
    // active again.
    EXPECT_TRUE(wait_until([&] { return box_is_active("ごみ箱を完全に空にしますか？"); }))
        << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                         : "none");
    press(key);
    ASSERT_TRUE(answered(1)) << "the key never reached the box";
    EXPECT_EQ(answers_[0], CallResult("false"));
    EXPECT_TRUE(wait_until([&] { return shown_box() == nullptr; }));
  }
}

// The tray's 表示 on a window that is hidden, minimised or behind another
// window brings the window back with its box in front, holding the keys.
TEST_F(WindowManagerTest, TheTrayBringsTheWindowBackWithItsBoxInFront) {
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  other.resize(1200, 700);
  struct Case {
    const char* how;
    std::function<void()> put_away;
  };
  const auto activate_other = [&] {
    other.show();
    other.raise();
    other.activateWindow();
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == &other; }));
  };
  const Case cases[] = {
      {"minimised", [&] { window_->showMinimized(); }},
      {"behind another window", activate_other},
      // Qt leaves a window's boxes shown when it hides the window.
      {"hidden, another window active",
       [&] {
         window_->hide();
         activate_other();
       }},
  };
  tidex_lib::shell::WidgetWindow tray_window(window_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    answers_.clear();
    ask("重複ファイルを削除しますか？");
    ASSERT_TRUE(wait_until([&] { return box_is_active("重複ファイルを削除しますか？"); }));
    c.put_away();
    ASSERT_TRUE(wait_until([&] { return !box_is_active("重複ファイルを削除しますか？"); }));

    tray_window.show();
    tray_window.focus();
    EXPECT_TRUE(wait_until([&] { return box_is_active("重複ファイルを削除しますか？"); }));
    press(QStringLiteral("Escape"));
    ASSERT_TRUE(answered(1)) << "the key never reached the box";
    EXPECT_EQ(answers_[0], CallResult("false"));
    other.hide();
    EXPECT_TRUE(wait_until([&] { return shown_box() == nullptr; }));
  }
}

// A box asked for while another is open waits; once the first is answered,
// the next one is shown and holds the keys, through a click on the window too.
TEST_F(WindowManagerTest, TheNextBoxTakesTheKeysWhenTheFirstIsAnswered) {
  ask("「新しいフォルダー」をすべて削除しますか？");
  ask("ごみ箱を完全に空にしますか？");
  ASSERT_TRUE(
      wait_until([&] { return box_is_active("「新しいフォルダー」をすべて削除しますか？"); }));
  click_window();
  EXPECT_TRUE(
      wait_until([&] { return box_is_active("「新しいフォルダー」をすべて削除しますか？"); }));
  press(QStringLiteral("Escape"));
  ASSERT_TRUE(answered(1));

  EXPECT_TRUE(wait_until([&] { return box_is_active("ごみ箱を完全に空にしますか？"); }));
  click_window();
  EXPECT_TRUE(wait_until([&] { return box_is_active("ごみ箱を完全に空にしますか？"); }));
  press(QStringLiteral("Return"));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(answers_, (std::vector<CallResult>{CallResult("false"), CallResult("false")}));
  // With no box left the window has the keys again, and a click reaches it.
  EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == window_.get(); }));
  EXPECT_EQ(events_.presses, 0);
  click_window();
  EXPECT_TRUE(wait_until([&] { return events_.presses > 0; }));
}

// The window comes back where it was, however it was put away: by the tray,
// by the window manager's close button (which only hides it), or minimised.
TEST_F(WindowManagerTest, TheWindowKeepsItsPlaceWhenShownAgain) {
  tidex_lib::shell::WidgetWindow tray_window(window_.get());
  window_->installEventFilter(
      new tidex_lib::shell::CloseToHide([] { return false; }, window_.get()));
  // Where the window manager put it, once it has settled.
  const auto settled_place = [&] {
    QPoint place = window_->frameGeometry().topLeft();
    for (int i = 0; i < 10; ++i) {
      wait_until([] { return false; }, 100);
      const QPoint now = window_->frameGeometry().topLeft();
      if (now == place && window_->isVisible()) {
        break;
      }
      place = now;
    }
    return std::pair{window_->frameGeometry().topLeft(), window_->geometry().topLeft()};
  };
  // Moved by the user (through the window manager) away from where it was put.
  const QPoint placed = settled_place().first;
  xdotool({"windowmove", QString::number(window_->winId()), QString::number(placed.x() + 137),
           QString::number(placed.y() + 61)});
  ASSERT_TRUE(wait_until([&] { return window_->frameGeometry().topLeft() != placed; }));
  const auto first = settled_place();
  struct Case {
    const char* how;
    std::function<void()> put_away;
  };
  const Case cases[] = {
      {"hidden by the tray", [&] { tray_window.hide(); }},
      {"closed", [&] { window_->close(); }},
      {"hidden again by the tray", [&] { tray_window.hide(); }},
      {"minimised", [&] { window_->showMinimized(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.put_away();
    ASSERT_TRUE(wait_until([&] { return !tray_window.is_visible(); }));
    tray_window.show();
    tray_window.focus();
    ASSERT_TRUE(wait_until([&] { return tray_window.is_visible(); }));
    const auto again = settled_place();
    EXPECT_EQ(again.first, first.first) << "frame moved";
    EXPECT_EQ(again.second, first.second) << "content moved";
  }
}

}  // namespace
