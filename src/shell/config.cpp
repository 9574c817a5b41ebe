#include "shell/config.hpp"

#include <string>

namespace tidex_lib::config {

std::string_view version_text() {
  static const std::string text = std::string(kProductName) + " " + std::string(kVersion) + " (" +
                                  std::string(kIdentifier) +
                                  ")\nDesktop file and folder organization utility\n";
  return text;
}

}  // namespace tidex_lib::config
