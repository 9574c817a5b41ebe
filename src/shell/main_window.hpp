#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "shell/tray/tray.hpp"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;
class QWebChannel;

// The main window: a fixed-size web view labelled "main" showing the
// embedded page, and the window operations the tray uses.
namespace tidex_lib::shell {

// The main window's frame: title, system menu, minimise and close buttons;
// no maximise button, since the window keeps its size.
inline constexpr Qt::WindowFlags kMainWindowFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint;

// Creates the window (1024 x 580 logical pixels, not resizable, title
// "Tidex", the frame kMainWindowFlags, a ModalFocus and a KeepPlace) with a
// page of `profile` that loads the start page and talks over `channel`,
// stating `system_scheme` to it (state_system_scheme) and, once its first
// load has finished, state_loaded_before. The load has begun when it
// returns; the caller gives the window its icon (loading the icon takes
// longer than starting the load) and owns the view; its page is its child.
QWebEngineView* create_main_window(QWebEngineProfile* profile, QWebChannel* channel,
                                   const QString& system_scheme);

// The window's and the tray's icon (config::kWindowIconResource, a PNG, read
// by Qt itself: no image format plugin is loaded, where a reader left to guess
// the format loads every one to ask it, and they stay loaded). Safe on any
// thread. A null image if the resource cannot be read.
QImage read_window_icon();

// Tells every document `page` loads from now on, before its scripts run, the
// system's colour scheme `scheme` ("dark" or "light"; anything else is
// stated as "light"), as `window.tidexSystemScheme`: Qt WebEngine 6.4 does
// not pass it to the page's media queries, and the page's first paint comes
// before its channel to the shell is open. Replaces what was stated before.
void state_system_scheme(QWebEnginePage* page, const QString& scheme);

// Tells every document `page` loads from now on, before its scripts run, that
// it is not the page's first (`window.tidexLoadedBefore` is true): the first
// paint's script leaves its markup of the default settings out of a page
// loaded again (after its renderer died, or after it was let go), which its
// script brings back to what it showed. The page asks no storage of its own
// before its first paint (its session storage's first use costs 6 ms there,
// docs/performance.md).
void state_loaded_before(QWebEnginePage* page);

// Turns a close request on the watched window into hiding it, unless
// `quitting()` says the program is ending, when the close goes ahead.
class CloseToHide : public QObject {
  Q_OBJECT

 public:
  CloseToHide(std::function<bool()> quitting, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> quitting_;
};

// Follows the colour dialogs that the web engine opens over `view` for the
// page's colour fields (each a child of the view): `current` hears every
// colour the user points at while the dialog is open, as "#rrggbb", and
// `cancelled` that a dialog closed without its choice. A choice made with OK
// reaches the page through the field itself. Owned by `parent`, so that a
// view outliving whoever listens tells no one.
class ColorDialogWatch : public QObject {
  Q_OBJECT

 public:
  ColorDialogWatch(QWidget* view, std::function<void(const QString& color)> current,
                   std::function<void()> cancelled, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const QString&)> current_;
  std::function<void()> cancelled_;
};

// Keeps the keyboard in the newest modal window over `window` (a box or a
// dialog whose parent chain leads to it): whenever `window` becomes the
// active window while one is shown, because the window manager gave it a
// click or the program asked for it, that modal window is raised and
// activated instead, so that Return and Escape reach it. Watches `window`
// from its construction; owned by it.
class ModalFocus : public QObject {
  Q_OBJECT

 public:
  explicit ModalFocus(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

// Keeps `window` where it was on screen when it is shown again: a window
// the user moved is placed afresh by the window manager when it is mapped
// again, unless it asks for its place. Watches `window` from its
// construction; owned by it.
class KeepPlace : public QObject {
  Q_OBJECT

 public:
  explicit KeepPlace(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::optional<QPoint> place_;
};

// Reports the show and hide events of `window`: `shown(true)` when it was
// shown, `shown(false)` when it was hidden. It watches from its construction
// until it or the window is destroyed; owned by `parent`, so that a window
// outliving whoever listens tells no one.
class VisibilityFilter : public QObject {
  Q_OBJECT

 public:
  VisibilityFilter(QWidget* window, std::function<void(bool shown)> shown, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void(bool)> shown_;
};

// A QWidget seen as the tray's window.
class WidgetWindow : public tray::Window {
 public:
  explicit WidgetWindow(QWidget* widget) : widget_(widget) {}
  bool is_visible() const override;
  void show() override;
  void hide() override;
  // Raises and activates the window, bringing it back from minimised.
  void focus() override;

 private:
  QPointer<QWidget> widget_;
};

}  // namespace tidex_lib::shell
