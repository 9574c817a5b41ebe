#pragma once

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
// methods are refused. Files are decompressed per request; nothing is cached.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit AssetSchemeHandler(std::span<const EmbeddedAsset> assets, QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::span<const EmbeddedAsset> assets_;
};

}  // namespace tidex_lib::shell
