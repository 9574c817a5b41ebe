/*
 * Finds the embedded file for a request path and the content type for a file name. Both are plain
 * linear searches over small tables, return views or pointers into storage owned elsewhere, and
 * keep no state between calls.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "shell/config.hpp"

namespace tidex_lib::shell {

namespace {

const EmbeddedAsset* find_exact(std::span<const EmbeddedAsset> assets, std::string_view path) {
  auto it = std::ranges::find(assets, path, &EmbeddedAsset::path);
  return it == assets.end() ? nullptr : &*it;
}

// Looks only at what follows the last "/", so a dot in a folder name does not count:
// "v1.2/LICENSE" gives "", "js/App.MIN.JS" gives "js".
std::string lower_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  std::string ext(name.substr(dot + 1));
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::ranges::transform(ext, ext.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  while (path.starts_with('/')) {
    path.remove_prefix(1);
  }
  if (!path.empty()) {
    if (const auto* hit = find_exact(assets, path)) {
      return hit;
    }
  }
  // A missing "img/x.png" ends here too, so a caller should take the content type from the
  // returned asset's path, not from the requested one.
  return find_exact(assets, config::kIndexPath);
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
  }};
  const auto ext = lower_extension(path);
  for (const auto& [key, type] : kTypes) {
    if (key == ext) {
      return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace tidex_lib::shell
