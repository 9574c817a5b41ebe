// The floor of a preview's reply: a bare Qt WebEngine window whose page asks
// a bare web channel object for a given reply text and parses it, with the
// program's engine environment (shell/engine_environment.hpp) and nothing
// else. The page gets Qt's qwebchannel.js the way the program's page does
// (injected before the page's scripts), calls invoke(id, name, argsJson) as
// the program's page does, and is answered by the signal reply(id, ok, json)
// carrying the file's text. It times each call from the call to the end of
// JSON.parse of the reply, ROUNDS times (3), a fifth of a second apart,
// prints the times in ms as one JSON array on standard output and exits.
// scripts/bench-page.mjs runs it beside the program with the program's own
// reply text.
//
//   tidex-page-floor REPLY_FILE [ROUNDS]
#include <QApplication>
#include <QFile>
#include <QObject>
#include <QString>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>

#include "shell/engine_environment.hpp"

namespace {

// The page: once the channel is open, one call at a time; the parsed value is
// kept until the next reply so that the parse cannot be skipped.
constexpr char kPage[] = R"(<!doctype html>
<html lang="ja">
<head><meta charset="utf-8"><title>Tidex</title></head>
<body><main><p>待機中</p></main>
<script>
const rounds = ROUNDS;
new QWebChannel(qt.webChannelTransport, (channel) => {
  const floor = channel.objects.floor;
  const times = [];
  let sentAt = 0;
  let nextId = 1;
  floor.reply.connect((id, ok, json) => {
    window.lastReply = JSON.parse(json);
    times.push(performance.now() - sentAt);
    if (times.length < rounds) setTimeout(ask, 200);
    else floor.done(JSON.stringify(times));
  });
  const ask = () => {
    sentAt = performance.now();
    floor.invoke(nextId++, 'preview', '{}');
  };
  setTimeout(ask, 200);
});
</script>
</body>
</html>
)";

// Qt's qwebchannel.js from Qt WebChannel's resource, run at document creation.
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

}  // namespace

// The channel object: every call is answered with the same reply text.
class FloorObject : public QObject {
  Q_OBJECT

 public:
  explicit FloorObject(QString reply) : reply_(std::move(reply)) {}

 public slots:
  void invoke(double id, const QString& /*name*/, const QString& /*argsJson*/) {
    emit reply(id, true, reply_);
  }
  void done(const QString& timesJson) {
    std::fputs(timesJson.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    QApplication::quit();
  }

 signals:
  void reply(double id, bool ok, const QString& json);

 private:
  QString reply_;
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tidex-page-floor REPLY_FILE [ROUNDS]\n", stderr);
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "tidex-page-floor: cannot read %s\n", argv[1]);
    return 2;
  }
  const QString reply = QString::fromUtf8(file.readAll());
  const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
  if (rounds < 1) {
    std::fputs("tidex-page-floor: ROUNDS must be a positive number\n", stderr);
    return 2;
  }

  tidex_lib::shell::prepare_engine_environment();
  QApplication app(argc, argv);
  FloorObject floor(reply);
  QWebChannel channel;
  channel.registerObject(QStringLiteral("floor"), &floor);
  QWebEngineView view;
  view.setFixedSize(1024, 580);
  auto* page = new QWebEnginePage(&view);
  page->scripts().insert(channel_script());
  page->setWebChannel(&channel);
  view.setPage(page);
  page->setHtml(
      QString::fromUtf8(kPage).replace(QStringLiteral("ROUNDS"), QString::number(rounds)));
  view.show();
  return QApplication::exec();
}

#include "page_floor.moc"
