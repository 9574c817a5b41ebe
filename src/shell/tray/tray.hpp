#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "contract/shell.hpp"

class QIcon;
class QMenu;

// The tray icon and its menu. The tray does no file work: an action item
// shows and focuses the main window and tells the page which action to run.
namespace tidex_lib::tray {

struct MenuItem {
  std::string_view id;
  std::string_view label;
};

// The menu, in display order: the contract's tray actions, then its own
// items (show/hide and quit).
inline constexpr auto kMenuItems = [] {
  std::array<MenuItem, contract::kTrayActions.size() + contract::kTrayItems.size()> items{};
  std::size_t i = 0;
  for (const contract::TrayAction& action : contract::kTrayActions) {
    items[i++] = {action.item, action.label};
  }
  for (const contract::TrayItem& item : contract::kTrayItems) {
    items[i++] = {item.item, item.label};
  }
  return items;
}();

// The main window as the handlers see it.
class Window {
 public:
  virtual ~Window() = default;
  // True when the user can see the window: shown and not minimised.
  virtual bool is_visible() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
};

// The running application as the handlers see it.
class App {
 public:
  virtual ~App() = default;
  // The main window, or null when there is none.
  virtual Window* main_window() = 0;
  // Sends a named event with a JSON payload to the page.
  virtual void emit_event(std::string_view name, std::string_view payload_json) = 0;
  // Ends the event loop with `status`.
  virtual void quit(int status) = 0;
  // True while a command of the page runs: quitting from the menu asks
  // first.
  virtual bool working() const { return false; }
  // Asks whether to stop the running command and quit; `answer(true)` for
  // Yes, `answer(false)` for No or a box closed without an answer.
  virtual void ask_to_stop(std::function<void(bool)> answer) { answer(true); }
};

// Hides the main window when it is visible; otherwise (hidden or minimised)
// shows, restores and focuses it.
// Does nothing without a main window.
void toggle_main_window(App& app);

// The menu's handler. contract::kTrayQuit ends with status 0, once the user
// has said Yes to stopping the command that runs (when one runs);
// contract::kTrayToggle toggles the window;
// an item of the contract's tray actions (contract/shell.hpp) shows and
// focuses the window (when there is one) and then sends its event,
// "tray-action-{id}", with payload null. Any other id does nothing.
void on_menu_item(App& app, std::string_view id);

// What a click on the icon does. Qt reports one Trigger per left click (no
// separate press and release) and Trigger then DoubleClick for a double
// click; the window is left as it was (a press and a release would toggle it
// twice) and the menu opens, as it does for the right button, which Qt
// handles itself. Every other event does nothing.
enum class IconEffect { kNone, kOpenMenu };
IconEffect on_icon_event(QSystemTrayIcon::ActivationReason reason);

// The tray icon with its menu and handlers. Stays until destroyed; destroy it
// before QApplication goes (a tray icon left to ~QApplication crashes when a
// tray host is running).
class Tray : public QObject {
  Q_OBJECT

 public:
  Tray(App& app, const QIcon& icon);
  ~Tray() override;

  QMenu* menu() const { return menu_.get(); }
  QSystemTrayIcon* icon() const { return icon_.get(); }

 private:
  App& app_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// Builds the items, the menu and the icon (the given image, or none
// when it is null), connects the handlers and shows the icon. Without a tray
// host the icon is simply not drawn. Returns the tray or the error that
// stopped its creation.
std::expected<std::unique_ptr<Tray>, std::string> create_tray(App& app, const QIcon& icon);

}  // namespace tidex_lib::tray
