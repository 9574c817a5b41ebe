#pragma once

#include <QWebEnginePage>

// The main window's page: it stays on the program's own origin and opens no
// other windows.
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
};

}  // namespace tidex_lib::shell
