#include "shell/web_page.hpp"

#include "shell/access.hpp"

namespace tidex_lib::shell {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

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

}  // namespace tidex_lib::shell
