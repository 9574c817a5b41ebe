#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The page's files, compiled into the executable as they are served (see
// tools/embed_assets.cpp): every reply is the stored bytes themselves, with
// no decompression or copy. Nothing is read from disk at run time.
namespace tidex_lib::shell {

struct EmbeddedAsset {
  std::string_view path;   // relative to the page's build folder, "/" separated
  std::string_view bytes;  // the file; an HTML file with its content security policy
};

// The page build's files, sorted by path. Empty when the page was not built.
std::span<const EmbeddedAsset> embedded_assets();

// The asset that answers a request for `path` (leading "/" allowed): the file
// of that path, or "index.html" for the empty path and for every path that is
// not among the files. Null only when `assets` has no "index.html" either.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The Content-Type a file is served with, chosen by its extension (case
// ignored). Text types carry "charset=utf-8"; unknown extensions are
// "application/octet-stream".
std::string_view mime_type_for(std::string_view path);

}  // namespace tidex_lib::shell
