#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

// The page's files, compiled into the executable Brotli-compressed by the
// build (see embed_assets_tool.cpp). Nothing is read from disk at run time.
namespace tidex_lib::shell {

struct EmbeddedAsset {
  std::string_view path;      // relative to the page's build folder, "/" separated
  const unsigned char* data;  // Brotli stream
  std::size_t size;           // bytes of the Brotli stream
  std::size_t original_size;  // bytes once decompressed
};

// The page build's files, sorted by path. Empty when the page was not built.
std::span<const EmbeddedAsset> embedded_assets();

// The asset that answers a request for `path` (leading "/" allowed): the file
// of that path, or "index.html" for the empty path and for every path that is
// not among the files. Null only when `assets` has no "index.html" either.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The file's original bytes, or an error text when the stream is damaged or
// does not decompress to the recorded size.
std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset);

// The Content-Type a file is served with, chosen by its extension (case
// ignored). Text types carry "charset=utf-8"; unknown extensions are
// "application/octet-stream".
std::string_view mime_type_for(std::string_view path);

}  // namespace tidex_lib::shell
