#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include "shell/reload_backoff.hpp"

// The main window's page: it stays on the program's own origin, opens no
// other windows and writes nothing to the log (its console messages are
// dropped; the log records what Qt and the engine report). When its renderer
// ends other than normally (a crash, a kill, memory run out), it is logged
// and the page loads again, so the window never stays blank; a renderer that
// keeps dying is restarted after growing waits (ReloadBackoff).
namespace tidex_lib::shell {

class AppPage : public QWebEnginePage {
  Q_OBJECT

 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  // Refuses every navigation, in any frame, to a URL outside the own origin.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  // Refuses new windows, tabs and pop-ups.
  QWebEnginePage* createWindow(WebWindowType type) override;
  // Drops the page's console messages.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;

 private:
  // The engine commits some main-frame navigations without asking
  // acceptNavigationRequest: about:blank and about:srcdoc, and the error
  // page that stands in for a failed load. Once the page has shown its own
  // origin, a main frame that shows anything else is taken back at once to
  // the last own-origin URL it showed. Before that (the first load) nothing
  // is done.
  void keep_own_origin(const QUrl& url);
  void reload_after(RenderProcessTerminationStatus status, int exit_code);

  QUrl last_own_url_;
  ReloadBackoff reload_backoff_;
};

}  // namespace tidex_lib::shell
