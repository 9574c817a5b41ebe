// The floor of the program's start-up: a bare Qt WebEngine window showing a
// static page with the status line "待機中", started with the program's own
// engine environment (shell/engine_environment.hpp) and nothing else: the
// default profile, no custom scheme, no web channel, no tray, no log.
// scripts/bench-startup.mjs times it beside the program.
//
//   tidex-startup-floor      (runs until it is killed)
#include <QApplication>
#include <QWebEngineView>

#include "shell/engine_environment.hpp"

namespace {

constexpr char kPage[] = R"(<!doctype html>
<html lang="ja">
<head><meta charset="utf-8"><title>Tidex</title></head>
<body><main><p>待機中</p></main></body>
</html>
)";

}  // namespace

int main(int argc, char** argv) {
  tidex_lib::shell::prepare_engine_environment();
  QApplication app(argc, argv);
  QWebEngineView view;
  view.setFixedSize(1024, 580);
  view.setHtml(QString::fromUtf8(kPage));
  view.show();
  return QApplication::exec();
}
