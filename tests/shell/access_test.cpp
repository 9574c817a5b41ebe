#include "shell/access.hpp"

#include <gtest/gtest.h>

namespace {

using tidex_lib::shell::is_own_origin;

TEST(Access, OnlyTheOwnOriginIsAllowed) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"tidex://localhost/index.html", true},
      {"tidex://localhost/", true},
      {"tidex://localhost/settings?x=1#top", true},
      {"TIDEX://LOCALHOST/index.html", true},  // scheme and host are case-insensitive
      {"tidex://localhost:8080/index.html", false},
      {"tidex://user@localhost/index.html", false},
      {"tidex://localhost.evil.example/index.html", false},
      {"tidex://evil/index.html", false},
      {"tidex:///index.html", false},
      {"https://localhost/index.html", false},
      {"http://localhost/", false},
      {"http://127.0.0.1/", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"data:text/html,<p>hi</p>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_origin(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
  }
}

TEST(Access, RefusalText) {
  EXPECT_EQ(tidex_lib::shell::not_allowed_text("organize_files"),
            "Command organize_files not allowed by ACL");
}

}  // namespace
