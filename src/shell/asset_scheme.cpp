#include "shell/asset_scheme.hpp"

#include <QBuffer>
#include <QUrl>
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
  const QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
  const EmbeddedAsset* asset = find_asset(assets_, std::string_view(path.data(), path.size()));
  if (asset == nullptr) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto bytes = decompress(*asset);
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The buffer belongs to the job: it goes when the engine has read it.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(*bytes));
  const auto mime = mime_type_for(asset->path);
  job->reply(QByteArray(mime.data(), static_cast<qsizetype>(mime.size())), buffer);
}

}  // namespace tidex_lib::shell
