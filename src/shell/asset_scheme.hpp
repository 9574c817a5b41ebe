#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <span>
#include <string>
#include <string_view>

#include "shell/assets.hpp"

// The "tidex" URL scheme that serves the embedded page at tidex://localhost/.
namespace tidex_lib::shell {

// Declares the scheme to the web engine (host syntax, secure, CORS-enabled).
// Must run before QApplication is created.
void register_asset_scheme();

// The policy every page of the scheme runs under: scripts, styles, images,
// fonts and everything else only from the program's own origin; no inline
// script or style markup (the page sets styles through the CSSOM only), no
// connections, frames, plug-ins, forms or base URL elsewhere.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "font-src 'self'; manifest-src 'self'; connect-src 'none'; frame-src 'none'; "
    "worker-src 'none'; object-src 'none'; media-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// `html` with the policy above as its first element in <head> (a meta
// element: Qt 6.4's scheme handler cannot send reply headers), or at its
// start when it has no <head>.
std::string with_content_security_policy(std::string_view html);

// Answers every GET on the own host with the embedded file of its path, or
// with index.html for a path that is not among the files. Other hosts and
// methods are refused. Files are decompressed per request; nothing is cached.
// Every HTML reply carries the content security policy.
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
