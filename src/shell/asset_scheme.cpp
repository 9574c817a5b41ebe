/*
 * Serves the page's requests from memory and blocks the others. The scheme is declared first;
 * after that each request to it is checked for method and host, its path is looked up among the
 * embedded files, and the reply streams the bytes found. The interceptor compares the scheme
 * alone.
 */
#include "shell/asset_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/config.hpp"

namespace tidex_lib::shell {

void register_asset_scheme() {
  QWebEngineUrlScheme scheme(QByteArray(config::kScheme.data(), config::kScheme.size()));
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(std::span<const EmbeddedAsset> assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (job->requestMethod() != "GET" ||
      url.host() != QLatin1String(config::kHost.data(), config::kHost.size())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Percent escapes are undone before the lookup, since the stored paths are compared byte for
  // byte: "/a%20b.js" is looked up as "/a b.js".
  const QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
  const EmbeddedAsset* asset = find_asset(assets_, std::string_view(path.data(), path.size()));
  if (asset == nullptr) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The buffer belongs to the job and reads the stored bytes where they are:
  // they last as long as the program.
  const auto mime = mime_type_for(asset->path);
  // With the job as its parent, the buffer is deleted together with the job, so nothing here has
  // to free it.
  auto* buffer = new QBuffer(job);
  buffer->setData(
      QByteArray::fromRawData(asset->bytes.data(), static_cast<qsizetype>(asset->bytes.size())));
  job->reply(QByteArray(mime.data(), static_cast<qsizetype>(mime.size())), buffer);
}

void OwnSchemeOnly::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (info.requestUrl().scheme() != QLatin1String(config::kScheme.data(), config::kScheme.size())) {
    info.block(true);
  }
}

}  // namespace tidex_lib::shell
