#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <span>

#include "shell/assets.hpp"

// The "tidex" URL scheme that serves the embedded page at tidex://localhost/.
namespace tidex_lib::shell {

// Declares the scheme to the web engine (host syntax, secure, CORS-enabled).
// Must run before QApplication is created.
void register_asset_scheme();

// Answers every GET on the own host with the embedded file of its path, or
// with index.html for a path that is not among the files. Other hosts and
// methods are refused. A reply reads the stored bytes in place (the build has
// given every HTML file its content security policy, shell/content_policy.hpp).
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit AssetSchemeHandler(std::span<const EmbeddedAsset> assets, QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::span<const EmbeddedAsset> assets_;
};

// Refuses every request of the profile whose scheme is not the program's
// own: http, https, ws, file, ftp, data and the rest. (Safe from the
// engine's IO thread: it keeps no state.)
class OwnSchemeOnly : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace tidex_lib::shell
