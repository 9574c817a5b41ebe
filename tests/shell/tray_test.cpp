/*
 * Tests the tray icon's menu and clicks against a fake application and window that record what is
 * done to them. A menu choice, made by calling on_menu_item or by triggering the QAction, ends in
 * calls on App and Window, and the tests compare the recorded calls with the expected ones.
 * Quitting while a command runs goes through ask_to_stop, which the fake answers at once or leaves
 * open. Icon clicks are checked both as a plain mapping and as signals on a real tray object.
 */
#include "shell/tray/tray.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tidex_lib::tray;

// A window that records what is done to it.
class RecordingWindow : public Window {
 public:
  // Keeps a reference to the log, so the log has to outlive the window.
  explicit RecordingWindow(bool visible, std::vector<std::string>& log)
      : visible_(visible), log_(log) {}
  bool is_visible() const override { return visible_; }
  // Logs the request even if the window is already visible, so tests see the calls themselves and
  // not only changes of state.
  void show() override {
    log_.push_back("show");
    visible_ = true;
  }
  void hide() override {
    log_.push_back("hide");
    visible_ = false;
  }
  void focus() override { log_.push_back("focus"); }
  bool visible() const { return visible_; }

 private:
  bool visible_;
  std::vector<std::string>& log_;
};

// An application that records events and quit requests; its window is
// optional.
class RecordingApp : public App {
 public:
  explicit RecordingApp(std::optional<bool> window_visible) {
    if (window_visible) {
      window_.emplace(*window_visible, window_log);
    }
  }
  // Null when the app was built with std::nullopt, which is how the tests stand for an application
  // without a window.
  Window* main_window() override { return window_ ? &*window_ : nullptr; }
  void emit_event(std::string_view name, std::string_view payload) override {
    events.push_back(std::string(name) + " " + std::string(payload));
  }
  void quit(int status) override { quits.push_back(status); }
  bool working() const override { return busy; }
  // Plays the question box. With answer_yes set, the answer comes before this returns; otherwise
  // the callback is kept in `pending` for the test to call later.
  void ask_to_stop(std::function<void(bool)> answer) override {
    ++asked;
    if (answer_yes) {
      answer(*answer_yes);
    } else {
      pending = std::move(answer);  // the box stays open
    }
  }
  bool visible() const { return window_ && window_->visible(); }

  bool busy = false;
  std::optional<bool> answer_yes;
  int asked = 0;
  std::function<void(bool)> pending;

  std::vector<std::string> window_log;
  std::vector<std::string> events;
  std::vector<int> quits;

 private:
  // Declared after window_log, which it refers to, so the log is built first and destroyed last.
  std::optional<RecordingWindow> window_;
};

using Log = std::vector<std::string>;

TEST(TrayMenu, ItemsIdsAndLabelsInOrder) {
  const char* expected[][2] = {
      {"delete", "一括削除"},
      {"organize", "拡張子ごとに整理"},
      {"classify", "内容で分類"},
      {"today", "今日のファイルを整理"},
      {"empty", "ゴミ箱を空にする"},
      {"duplicates", "重複ファイルを削除"},
      {"settings", "設定"},
      {"toggle", "表示/非表示"},
      {"quit", "終了"},
  };
  RecordingApp app(true);
  auto tray = create_tray(app, QIcon(QStringLiteral(":/tidex/icons/32x32.png")));
  // The error is read only if the assertion fails, which is the only case in which it exists.
  ASSERT_TRUE(tray.has_value()) << tray.error();
  const auto actions = (*tray)->menu()->actions();
  ASSERT_EQ(actions.size(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(expected[i][0]);
    // The object name carries the item's id, so it must stay the same when a label changes.
    EXPECT_EQ(actions[i]->objectName(), QString::fromUtf8(expected[i][0]));
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i][1]));
    EXPECT_TRUE(actions[i]->isEnabled());
    EXPECT_FALSE(actions[i]->isSeparator());
    EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    EXPECT_EQ(actions[i]->menu(), nullptr);
  }
  EXPECT_FALSE((*tray)->icon()->icon().isNull());
  EXPECT_TRUE((*tray)->icon()->toolTip().isEmpty());
  EXPECT_EQ((*tray)->icon()->contextMenu(), (*tray)->menu());
}

TEST(TrayMenu, ActionItemsShowAndFocusThenTellThePage) {
  for (bool visible : {false, true}) {
    // Covers the first seven items, which share one behaviour; toggle and quit come last in the
    // menu and have their own test.
    for (std::size_t i = 0; i < 7; ++i) {
      const std::string id(kMenuItems[i].id);
      SCOPED_TRACE(id + (visible ? " visible" : " hidden"));
      RecordingApp app(visible);
      on_menu_item(app, id);
      // A visible window gets the same two calls as a hidden one, with show before focus.
      EXPECT_EQ(app.window_log, (Log{"show", "focus"}));  // never hides
      EXPECT_TRUE(app.visible());
      EXPECT_EQ(app.events, (Log{"tray-action-" + id + " null"}));
      EXPECT_TRUE(app.quits.empty());
    }
  }
}

TEST(TrayMenu, ToggleQuitAndMissingWindow) {
  struct Case {
    const char* id;
    std::optional<bool> window_visible;
    Log window_ops;
    Log events;
    std::vector<int> quits;
  };
  // Without a window, toggle does nothing, yet quit still quits with status 0 and settings still
  // sends its event. An unknown or empty id has no effect at all, not even on the window.
  const Case cases[] = {
      {"toggle", true, {"hide"}, {}, {}},
      {"toggle", false, {"show", "focus"}, {}, {}},
      {"toggle", std::nullopt, {}, {}, {}},
      {"quit", true, {}, {}, {0}},
      {"quit", false, {}, {}, {0}},
      {"quit", std::nullopt, {}, {}, {0}},
      {"settings", std::nullopt, {}, {"tray-action-settings null"}, {}},
      // An id that is no tray action of the page tells it nothing.
      {"nope", true, {}, {}, {}},
      {"", false, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " window " +
                 (c.window_visible ? (*c.window_visible ? "visible" : "hidden") : "missing"));
    RecordingApp app(c.window_visible);
    on_menu_item(app, c.id);
    EXPECT_EQ(app.window_log, c.window_ops);
    EXPECT_EQ(app.events, c.events);
    EXPECT_EQ(app.quits, c.quits);
  }
}

TEST(TrayMenu, ChoosingAMenuItemReachesTheHandler) {
  RecordingApp app(false);
  // An empty icon is enough here, as only the actions' connections matter.
  auto tray = create_tray(app, QIcon());
  ASSERT_TRUE(tray.has_value());
  const auto actions = (*tray)->menu()->actions();
  // Each trigger builds on the one before: the window starts hidden, this item shows it, so the
  // toggle that follows hides it. The app is not busy, so the last one quits without asking.
  actions[3]->trigger();  // 今日のファイルを整理
  actions[7]->trigger();  // 表示/非表示 on a now visible window
  actions[8]->trigger();  // 終了
  EXPECT_EQ(app.window_log, (Log{"show", "focus", "hide"}));
  EXPECT_EQ(app.events, (Log{"tray-action-today null"}));
  EXPECT_EQ(app.quits, (std::vector<int>{0}));
}

TEST(TrayIcon, ClicksOpenTheMenuAndLeaveTheWindowAlone) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    IconEffect effect;
  };
  // Only a left click asks for the menu to be opened by our code; doing so for Context as well
  // would open it twice.
  const Case cases[] = {
      {QSystemTrayIcon::Trigger, IconEffect::kOpenMenu},  // left click
      {QSystemTrayIcon::Context, IconEffect::kNone},      // right click: Qt opens the menu
      {QSystemTrayIcon::MiddleClick, IconEffect::kNone},
      {QSystemTrayIcon::DoubleClick, IconEffect::kNone},
      {QSystemTrayIcon::Unknown, IconEffect::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(on_icon_event(c.reason), c.effect) << c.reason;
  }

  for (bool visible : {false, true}) {
    RecordingApp app(visible);
    auto tray = create_tray(app, QIcon());
    ASSERT_TRUE(tray.has_value());
    for (const auto& c : cases) {
      // Emits the signal by hand in place of a real click, so the connection made by create_tray
      // is tested along with the mapping.
      emit(*tray)->icon()->activated(c.reason);
    }
    (*tray)->menu()->hide();
    EXPECT_TRUE(app.window_log.empty());
    EXPECT_EQ(app.visible(), visible);
    EXPECT_TRUE(app.events.empty());
  }
}

// 終了 while a command runs quits only on Yes; with nothing running it quits
// without asking.
TEST(TrayMenu, QuitAsksWhileACommandRuns) {
  struct Case {
    const char* what;
    bool busy;
    std::optional<bool> answer;
    // How many times the question must have been put; 0 for the idle case shows that quitting then
    // skips it.
    int asked;
    std::vector<int> quits;
  };
  const Case cases[] = {
      {"idle", false, std::nullopt, 0, {0}},
      {"working, Yes", true, true, 1, {0}},
      {"working, No", true, false, 1, {}},
      {"working, the box still open", true, std::nullopt, 1, {}},
  };
  // An open box and a No both leave `quits` empty; only `asked` shows that the question was put.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingApp app(true);
    app.busy = c.busy;
    app.answer_yes = c.answer;
    on_menu_item(app, "quit");
    EXPECT_EQ(app.asked, c.asked);
    EXPECT_EQ(app.quits, c.quits);
    EXPECT_TRUE(app.events.empty());
  }
  // An answer that comes later still quits on Yes.
  RecordingApp app(true);
  app.busy = true;
  on_menu_item(app, "quit");
  // Stops the test if no callback was stored, because calling an empty std::function throws.
  ASSERT_TRUE(app.pending);
  app.pending(true);
  EXPECT_EQ(app.quits, std::vector<int>{0});
}

}  // namespace
