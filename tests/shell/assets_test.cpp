#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/content_policy.hpp"

namespace tidex_test {
std::span<const tidex_lib::shell::EmbeddedAsset> fixture_assets();
}

namespace {

namespace fs = std::filesystem;
using tidex_lib::shell::EmbeddedAsset;
using tidex_lib::shell::find_asset;
using tidex_lib::shell::mime_type_for;

const fs::path kFixture = TIDEX_FIXTURE_DIR;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each file is stored as it is served: its own bytes, and an HTML file with
// the policy for its own inline elements put first into its head.
TEST(Assets, EveryFileOfTheFolderIsStoredAsItIsServed) {
  std::vector<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(kFixture)) {
    if (entry.is_regular_file()) {
      on_disk.push_back(entry.path().lexically_relative(kFixture).generic_string());
    }
  }
  std::ranges::sort(on_disk);
  const auto assets = tidex_test::fixture_assets();
  ASSERT_EQ(assets.size(), on_disk.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    SCOPED_TRACE(on_disk[i]);
    EXPECT_EQ(assets[i].path, on_disk[i]);  // sorted by path
    const std::string bytes = read_bytes(kFixture / on_disk[i]);
    EXPECT_EQ(assets[i].bytes, on_disk[i].ends_with(".html")
                                   ? tidex_lib::shell::with_content_security_policy(bytes)
                                   : bytes);
  }
}

TEST(Assets, BinaryFilesKeepEveryByte) {
  const auto* blob = find_asset(tidex_test::fixture_assets(), "/assets/blob.bin");
  ASSERT_NE(blob, nullptr);
  const std::string bytes = read_bytes(kFixture / "assets/blob.bin");
  ASSERT_NE(bytes.find('\0'), std::string::npos);  // the fixture holds NUL bytes
  EXPECT_EQ(blob->bytes, bytes);
}

TEST(Assets, TheIndexCarriesItsPolicy) {
  const auto* index = find_asset(tidex_test::fixture_assets(), "/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->bytes.find("<meta http-equiv=\"Content-Security-Policy\""),
            std::string_view::npos);
}

TEST(Assets, LookupFallsBackToIndexForUnknownPaths) {
  struct Case {
    std::string_view request;
    std::string_view served;
  };
  const Case cases[] = {
      {"/index.html", "index.html"},
      {"index.html", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/nested/deep/data.json", "nested/deep/data.json"},
      {"/favicon.png", "favicon.png"},
      {"", "index.html"},
      {"/", "index.html"},
      {"/settings", "index.html"},
      {"/assets/", "index.html"},
      {"/assets", "index.html"},
      {"/ASSETS/APP.JS", "index.html"},  // paths are compared exactly
      {"/../index.html", "index.html"},
      {"/missing.js", "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto* asset = find_asset(tidex_test::fixture_assets(), c.request);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.served);
  }
  EXPECT_EQ(find_asset({}, "/index.html"), nullptr);  // no page built at all
}

TEST(Assets, EmptyFileIsEmpty) {
  const auto* asset = find_asset(tidex_test::fixture_assets(), "/favicon.png");
  ASSERT_NE(asset, nullptr);
  EXPECT_TRUE(asset->bytes.empty());
}

TEST(Assets, MimeTypes) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"INDEX.HTML", "text/html; charset=utf-8"},
      {"_app/immutable/entry/start.js", "text/javascript; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"assets/index-1a2b.css", "text/css; charset=utf-8"},
      {"_app/version.json", "application/json; charset=utf-8"},
      {"favicon.png", "image/png"},
      {"favicon.svg", "image/svg+xml; charset=utf-8"},
      {"font.woff2", "font/woff2"},
      {"photo.jpeg", "image/jpeg"},
      {"README", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"dir.js/file", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
  }
}

}  // namespace
