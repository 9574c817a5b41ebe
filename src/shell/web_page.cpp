#include "shell/web_page.hpp"

#include <QLoggingCategory>
#include <QTimer>

#include "shell/access.hpp"
#include "shell/config.hpp"

namespace tidex_lib::shell {

namespace {

Q_LOGGING_CATEGORY(lcPage, "page")

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::urlChanged, this, &AppPage::keep_own_origin);
  connect(this, &QWebEnginePage::renderProcessTerminated, this, &AppPage::reload_after);
}

void AppPage::reload_after(RenderProcessTerminationStatus status, int exit_code) {
  if (status == NormalTerminationStatus) {
    return;
  }
  const QUrl url = last_own_url_.isEmpty()
                       ? QUrl(QString::fromUtf8(config::kStartUrl.data(),
                                                static_cast<qsizetype>(config::kStartUrl.size())))
                       : last_own_url_;
  const std::chrono::milliseconds delay = reload_backoff_.next_delay(ReloadBackoff::Clock::now());
  qCWarning(lcPage,
            "the page's renderer ended (status %d, exit code %d); loading %s again in %lld ms",
            static_cast<int>(status), exit_code, qUtf8Printable(url.toString()),
            static_cast<long long>(delay.count()));
  // Never at once: the engine is still reporting the end of the old renderer.
  QTimer::singleShot(delay, this, [this, url] { load(url); });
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
