// The page cannot reach the network: its documents run under a strict
// content security policy, and the profile refuses every request that is not
// for the program's own scheme. A CORS-enabled local server stands ready to
// answer; it must never hear from the page.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/content_policy.hpp"
#include "support/memory_platform.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::shell::content_security_policy;
using tidex_lib::shell::hash_source;
using tidex_lib::shell::inline_elements;
using tidex_lib::shell::kContentSecurityPolicy;
using tidex_lib::shell::with_content_security_policy;

// An HTTP server on 127.0.0.1 that answers anything with CORS allowed and
// counts the connections it got.
class OpenServer {
 public:
  OpenServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          socket->write(
              "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n"
              "Content-Length: 6\r\nConnection: close\r\n\r\nsecret");
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }
  int connections() const { return connections_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
};

TEST(PageIsolation, ThePolicyGoesFirstIntoTheHead) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(kContentSecurityPolicy) + "\">";
  struct Case {
    const char* html;
    std::string expected;
  };
  const Case cases[] = {
      {"<html><head><script src=x></script></head></html>",
       "<html><head>" + meta + "<script src=x></script></head></html>"},
      {"<HTML><HEAD lang=ja><title>t</title>", "<HTML><HEAD lang=ja>" + meta + "<title>t</title>"},
      {"<header>no head</header>", meta + "<header>no head</header>"},
      {"", meta},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_content_security_policy(c.html), c.expected) << c.html;
  }
}

TEST(PageIsolation, HashesAreThoseOfTheBrowsersPolicies) {
  EXPECT_EQ(hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// Each inline script and style is allowed by its own hash and nothing else
// is: external scripts are not hashed, and no 'unsafe-inline' ever appears.
TEST(PageIsolation, InlineElementsAreAllowedByTheirHashesOnly) {
  struct Case {
    const char* html;
    std::vector<std::string_view> scripts;
    std::vector<std::string_view> styles;
  };
  const Case cases[] = {
      {"<head><script>a()</script><style>p{}</style></head>", {"a()"}, {"p{}"}},
      {"<head><SCRIPT type=module>b()</SCRIPT><script src=/x.js></script>"
       "<script src=\"/y.js\" defer></script><script data-src=1>c()</script>",
       {"b()", "c()"},
       {}},
      {"<head><style media=screen>\n q { }\n</style><style></style>", {}, {"\n q { }\n", ""}},
      {"<head><scripts>no</scripts><stylesheet>no</stylesheet>", {}, {}},
      {"<head><script>unclosed", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const auto found = inline_elements(c.html);
    EXPECT_EQ(found.scripts, c.scripts);
    EXPECT_EQ(found.styles, c.styles);
    const std::string policy = content_security_policy(c.scripts, c.styles);
    EXPECT_EQ(policy.find("unsafe"), std::string::npos);
    std::string script_sources = "script-src 'self'";
    for (const auto text : c.scripts) {
      script_sources += " " + hash_source(text);
    }
    std::string style_sources = "style-src 'self'";
    for (const auto text : c.styles) {
      style_sources += " " + hash_source(text);
    }
    EXPECT_NE(policy.find(script_sources + ";"), std::string::npos) << policy;
    EXPECT_NE(policy.find(style_sources + ";"), std::string::npos) << policy;
    EXPECT_NE(with_content_security_policy(c.html).find("content=\"" + policy + "\">"),
              std::string::npos);
  }
}

// The program's own page, as the program builds it: its document carries the
// policy, and script run in it (as a compromised page would run it) reaches
// nothing outside the scheme by any way a page has.
TEST(PageIsolation, TheProgramsPageReachesNoOtherScheme) {
  tidex_test::MemoryPlatform os("/home/user/Desktop");
  OpenServer server;
  auto frontend = std::make_unique<tidex_lib::Frontend>(os, QDir::home().filePath("isolation"));
  QWebEnginePage* page = frontend->view().page();
  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  ASSERT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000));

  // The policy comes first and allows the page's own inline script and style
  // by their hashes, as the browser hashes them.
  QVariant policy;
  page->runJavaScript(
      "JSON.stringify([document.head.firstElementChild.getAttribute('http-equiv'), "
      "document.head.firstElementChild.content, "
      "[...document.querySelectorAll('script:not([src])')].map((e) => e.textContent), "
      "[...document.querySelectorAll('style')].map((e) => e.textContent)])",
      [&](const QVariant& value) { policy = value; });
  ASSERT_TRUE(wait_until([&] { return policy.isValid(); }));
  const QJsonArray found = QJsonDocument::fromJson(policy.toString().toUtf8()).array();
  ASSERT_EQ(found.size(), 4);
  EXPECT_EQ(found[0].toString().toStdString(), "Content-Security-Policy");
  std::vector<std::string> texts[2];
  std::vector<std::string_view> views[2];
  for (int kind = 0; kind < 2; ++kind) {
    for (const auto& text : found[kind + 2].toArray()) {
      texts[kind].push_back(text.toString().toStdString());
    }
    views[kind].assign(texts[kind].begin(), texts[kind].end());
  }
  EXPECT_FALSE(texts[0].empty());  // the first paint's script
  EXPECT_FALSE(texts[1].empty());  // the page's style
  EXPECT_EQ(found[1].toString().toStdString(), content_security_policy(views[0], views[1]));

  // They ran and apply (the first paint's script alone starts the page's
  // own module script); an inline script or style put in later, without its
  // hash in the policy, does neither.
  bool started = false;
  bool asking = false;
  ASSERT_TRUE(wait_until([&] {
    if (!started && !asking) {
      asking = true;
      page->runJavaScript(
          QStringLiteral("document.querySelector('script[type=\"module\"][src]') !== null"),
          [&](const QVariant& value) {
            started = value.toBool();
            asking = false;
          });
    }
    return started;
  }));
  QVariant effects;
  page->runJavaScript(R"(
    (() => {
      const script = document.createElement('script');
      script.textContent = 'window.injected = true;';
      document.head.append(script);
      const style = document.createElement('style');
      style.textContent = 'body { margin: 7px !important; }';
      document.head.append(style);
      return [getComputedStyle(document.body).marginTop, String(window.injected)].join('|');
    })()
  )",
                      [&](const QVariant& value) { effects = value; });
  ASSERT_TRUE(wait_until([&] { return effects.isValid(); }));
  EXPECT_EQ(effects.toString().toStdString(), "0px|undefined");

  const QString url = server.url();
  const QString attack = QStringLiteral(R"(
    (async () => {
      const url = '%1';
      const results = [];
      try { await fetch(url); results.push('fetch read'); } catch (e) {}
      try {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', url + 'xhr', false);
        xhr.send();
        results.push('xhr read');
      } catch (e) {}
      for (const [tag, attr] of [['script', 'src'], ['img', 'src'], ['link', 'href'],
                                 ['iframe', 'src']]) {
        const el = document.createElement(tag);
        if (tag === 'link') el.rel = 'stylesheet';
        el[attr] = url + tag;
        document.head.appendChild(el);
      }
      try { new WebSocket(url.replace('http', 'ws') + 'ws'); } catch (e) {}
      try { navigator.sendBeacon(url + 'beacon', 'x'); } catch (e) {}
      await new Promise((resolve) => setTimeout(resolve, 500));
      return results.join(',');
    })()
  )")
                             .arg(url);
  QVariant outcome;
  page->runJavaScript(attack, [&](const QVariant& value) { outcome = value; });
  ASSERT_TRUE(wait_until([&] { return outcome.isValid(); }, 10000));
  EXPECT_EQ(outcome.toString().toStdString(), "");
  wait_until([] { return false; }, 300);
  EXPECT_EQ(server.connections(), 0);
}

// The interceptor alone, on a page that has no policy: with it the server is
// never contacted; without it (the control) the same page reaches it.
TEST(PageIsolation, TheProfileRefusesEveryOtherScheme) {
  for (const bool intercepted : {true, false}) {
    SCOPED_TRACE(intercepted ? "intercepted" : "control");
    OpenServer server;
    QWebEngineProfile profile;
    tidex_lib::shell::OwnSchemeOnly interceptor;
    if (intercepted) {
      profile.setUrlRequestInterceptor(&interceptor);
    }
    auto page = std::make_unique<QWebEnginePage>(&profile);
    QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
    page->setHtml(
        QStringLiteral("<img src='%1img'><script src='%1script'></script>").arg(server.url()),
        QUrl(server.url()));
    ASSERT_TRUE(wait_until([&] { return !loaded.isEmpty(); }, 30000));
    if (intercepted) {
      wait_until([] { return false; }, 300);
      EXPECT_EQ(server.connections(), 0);
    } else {
      EXPECT_TRUE(wait_until([&] { return server.connections() > 0; }, 5000));
    }
    page.reset();
  }
}

}  // namespace
