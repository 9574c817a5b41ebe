#include "shell/tray/tray.hpp"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <algorithm>

#include "contract/shell.hpp"

namespace tidex_lib::tray {

void toggle_main_window(App& app) {
  Window* window = app.main_window();
  if (window == nullptr) {
    return;
  }
  if (window->is_visible()) {
    window->hide();
  } else {
    window->show();
    window->focus();
  }
}

void on_menu_item(App& app, std::string_view id) {
  if (id == contract::kTrayQuit.item) {
    if (!app.working()) {
      app.quit(0);
      return;
    }
    app.ask_to_stop([&app](bool yes) {
      if (yes) {
        app.quit(0);
      }
    });
    return;
  }
  if (id == contract::kTrayToggle.item) {
    toggle_main_window(app);
    return;
  }
  const auto* action = std::ranges::find(contract::kTrayActions, id, &contract::TrayAction::item);
  if (action == contract::kTrayActions.end()) {
    return;
  }
  if (Window* window = app.main_window()) {
    window->show();
    window->focus();
  }
  app.emit_event(action->event, "null");
}

IconEffect on_icon_event(QSystemTrayIcon::ActivationReason reason) {
  return reason == QSystemTrayIcon::Trigger ? IconEffect::kOpenMenu : IconEffect::kNone;
}

Tray::Tray(App& app, const QIcon& icon)
    : app_(app), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
  for (const auto& item : kMenuItems) {
    QAction* action =
        menu_->addAction(QString::fromUtf8(item.label.data(), std::ssize(item.label)));
    const QString id = QString::fromUtf8(item.id.data(), std::ssize(item.id));
    action->setObjectName(id);
    action->setData(id);
    const std::string_view item_id = item.id;
    connect(action, &QAction::triggered, this, [this, item_id] { on_menu_item(app_, item_id); });
  }
  if (!icon.isNull()) {
    icon_->setIcon(icon);
  }
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (on_icon_event(reason) == IconEffect::kOpenMenu) {
              menu_->popup(QCursor::pos());
            }
          });
}

Tray::~Tray() {
  // The icon goes first: it refers to the menu.
  icon_.reset();
  menu_.reset();
}

std::expected<std::unique_ptr<Tray>, std::string> create_tray(App& app, const QIcon& icon) {
  auto tray = std::make_unique<Tray>(app, icon);
  if (tray->menu()->actions().size() != std::ssize(kMenuItems)) {
    return std::unexpected("the tray menu could not be built");
  }
  tray->icon()->show();
  return tray;
}

}  // namespace tidex_lib::tray
