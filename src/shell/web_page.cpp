#include "shell/web_page.hpp"

#include "shell/access.hpp"

namespace tidex_lib::shell {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::urlChanged, this, &AppPage::keep_own_origin);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                      bool /*is_main_frame*/) {
  return is_own_origin(url);
}

QWebEnginePage* AppPage::createWindow(WebWindowType /*type*/) {
  return nullptr;
}

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel /*level*/,
                                       const QString& /*message*/, int /*line*/,
                                       const QString& /*source*/) {}

void AppPage::keep_own_origin(const QUrl& url) {
  if (is_own_origin(url)) {
    last_own_url_ = url;
    return;
  }
  if (last_own_url_.isEmpty()) {
    return;
  }
  // Queued: the engine is still inside the commit that reported the change.
  QMetaObject::invokeMethod(
      this, [this, back = last_own_url_] { load(back); }, Qt::QueuedConnection);
}

}  // namespace tidex_lib::shell
