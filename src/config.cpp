/*
 * Keeps the version text in static storage, so the returned view stays valid.
 */
#include "config.hpp"

namespace tidex_lib::config {

std::string_view version_text() {
  static constexpr std::string_view kText =
      "Tidex 1.0.0 (com.velmora.tidex)\nDesktop file and folder organization utility\n";
  return kText;
}

}  // namespace tidex_lib::config
