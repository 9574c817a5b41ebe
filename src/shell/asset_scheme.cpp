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

std::string with_content_security_policy(std::string_view html) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(kContentSecurityPolicy) + "\">";
  // The first "<head" that opens the element ("<head>" or "<head ...>").
  std::string lower(html);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::size_t at = 0;
  while ((at = lower.find("<head", at)) != std::string::npos) {
    const std::size_t after = at + 5;
    if (after < lower.size() && (lower[after] == '>' || lower[after] == ' ' ||
                                 lower[after] == '\t' || lower[after] == '\n')) {
      const std::size_t close = lower.find('>', after);
      if (close != std::string::npos) {
        std::string out(html);
        out.insert(close + 1, meta);
        return out;
      }
    }
    at = after;
  }
  return meta + std::string(html);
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
  const auto mime = mime_type_for(asset->path);
  if (mime.starts_with("text/html")) {
    *bytes = with_content_security_policy(*bytes);
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(*bytes));
  job->reply(QByteArray(mime.data(), static_cast<qsizetype>(mime.size())), buffer);
}

void OwnSchemeOnly::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (info.requestUrl().scheme() != QLatin1String(config::kScheme.data(), config::kScheme.size())) {
    info.block(true);
  }
}

}  // namespace tidex_lib::shell
