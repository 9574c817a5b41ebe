#include "shell/main_window.hpp"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QImageReader>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

#include "shell/config.hpp"
#include "shell/web_page.hpp"

namespace tidex_lib::shell {

namespace {

QString qstr(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's own qwebchannel.js, from the resource compiled into Qt WebChannel,
// run before the page's scripts so the page can open the channel at once.
QWebEngineScript channel_script() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (file.open(QIODevice::ReadOnly)) {
    source = QString::fromUtf8(file.readAll());
  }
  QWebEngineScript script;
  script.setName(QStringLiteral("qwebchannel"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

constexpr char kSystemSchemeScript[] = "system-scheme";
constexpr char kLoadedBeforeScript[] = "loaded-before";

// Puts `source` into every document `page` loads from now on, in the page's
// own world before its scripts run, as the script `name` (replacing the one
// of that name before).
void state(QWebEnginePage* page, const char* name, const QString& source) {
  QWebEngineScriptCollection& scripts = page->scripts();
  for (const QWebEngineScript& stated : scripts.find(QString::fromLatin1(name))) {
    scripts.remove(stated);
  }
  QWebEngineScript script;
  script.setName(QString::fromLatin1(name));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  scripts.insert(script);
}

}  // namespace

QImage read_window_icon() {
  QImageReader reader(QString::fromUtf8(config::kWindowIconResource.data(),
                                        static_cast<qsizetype>(config::kWindowIconResource.size())),
                      "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

void state_system_scheme(QWebEnginePage* page, const QString& scheme) {
  const QString value = scheme == QStringLiteral("dark") ? scheme : QStringLiteral("light");
  state(page, kSystemSchemeScript, QStringLiteral("window.tidexSystemScheme = \"%1\";").arg(value));
}

void state_loaded_before(QWebEnginePage* page) {
  state(page, kLoadedBeforeScript, QStringLiteral("window.tidexLoadedBefore = true;"));
}

QWebEngineView* create_main_window(QWebEngineProfile* profile, QWebChannel* channel,
                                   const QString& system_scheme) {
  auto* view = new QWebEngineView();
  view->setObjectName(qstr(config::kMainWindowLabel));
  view->setWindowTitle(qstr(config::kWindowTitle));
  view->setWindowFlags(kMainWindowFlags);
  view->setFixedSize(config::kWindowWidth, config::kWindowHeight);
  // The page draws its own right-click menu; the engine's (reload, view
  // source, ...) would only lead away from it.
  view->setContextMenuPolicy(Qt::NoContextMenu);
  new ModalFocus(view);
  new KeepPlace(view);

  auto* page = new AppPage(profile, view);
  page->scripts().insert(channel_script());
  state_system_scheme(page, system_scheme);
  page->setWebChannel(channel);
  // Once the first document has loaded, every later one is told so.
  QObject::connect(
      page, &QWebEnginePage::loadFinished, page, [page] { state_loaded_before(page); },
      Qt::SingleShotConnection);
  view->setPage(page);
  page->load(QUrl(qstr(config::kStartUrl)));
  return view;
}

CloseToHide::CloseToHide(std::function<bool()> quitting, QObject* parent)
    : QObject(parent), quitting_(std::move(quitting)) {}

bool CloseToHide::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && !quitting_()) {
    event->ignore();
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
      widget->hide();
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}

ColorDialogWatch::ColorDialogWatch(QWidget* view, std::function<void(const QString&)> current,
                                   std::function<void()> cancelled, QObject* parent)
    : QObject(parent), current_(std::move(current)), cancelled_(std::move(cancelled)) {
  view->installEventFilter(this);
}

bool ColorDialogWatch::eventFilter(QObject* watched, QEvent* event) {
  // A child is told to its parent as polished once it is fully made, before
  // it is first shown; a dialog shown again is not connected twice.
  if (event->type() == QEvent::ChildPolished) {
    auto* dialog = qobject_cast<QColorDialog*>(static_cast<QChildEvent*>(event)->child());
    static constexpr char kFollowed[] = "tidex-followed";
    if (dialog && !dialog->property(kFollowed).toBool()) {
      dialog->setProperty(kFollowed, true);
      connect(dialog, &QColorDialog::currentColorChanged, this,
              [this](const QColor& color) { current_(color.name(QColor::HexRgb)); });
      connect(dialog, &QDialog::rejected, this, [this] { cancelled_(); });
    }
  }
  return QObject::eventFilter(watched, event);
}

ModalFocus::ModalFocus(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

bool ModalFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::WindowActivate) {
    // The top of Qt's stack of modal windows is the newest one shown.
    QWidget* modal = QApplication::activeModalWidget();
    bool over_window = false;
    for (QWidget* parent = modal ? modal->parentWidget() : nullptr; parent && !over_window;
         parent = parent->parentWidget()) {
      over_window = parent == window_;
    }
    if (over_window && modal->isVisible()) {
      modal->raise();
      modal->activateWindow();
    }
  }
  return QObject::eventFilter(watched, event);
}

KeepPlace::KeepPlace(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

bool KeepPlace::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::Hide && !window_->isMinimized()) {
      // Where its content stands, as the window manager left it (the
      // frame's extents are not known again until it is mapped).
      place_ = window_->geometry().topLeft();
    } else if (event->type() == QEvent::Show && place_) {
      // Sent before the window is mapped: the place goes with it as the
      // window's own (a plain move to where Qt thinks it still is does
      // nothing).
      if (QWindow* handle = window_->windowHandle()) {
        handle->setPosition(*place_);
      }
      place_.reset();  // once: a window restored from minimised stays where it is
    }
  }
  return QObject::eventFilter(watched, event);
}

VisibilityFilter::VisibilityFilter(QWidget* window, std::function<void(bool)> shown,
                                   QObject* parent)
    : QObject(parent), window_(window), shown_(std::move(shown)) {
  if (window_) {
    window_->installEventFilter(this);
  }
}

bool VisibilityFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::Show) {
      shown_(true);
    } else if (event->type() == QEvent::Hide) {
      shown_(false);
    }
  }
  return QObject::eventFilter(watched, event);
}

bool WidgetWindow::is_visible() const {
  return widget_ && widget_->isVisible() && !widget_->isMinimized();
}

void WidgetWindow::show() {
  if (widget_) {
    widget_->show();
  }
}

void WidgetWindow::hide() {
  if (widget_) {
    widget_->hide();
  }
}

void WidgetWindow::focus() {
  if (!widget_) {
    return;
  }
  if (widget_->isMinimized()) {
    widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
  }
  widget_->raise();
  widget_->activateWindow();
}

}  // namespace tidex_lib::shell
