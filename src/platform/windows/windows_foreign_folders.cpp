#include "platform/foreign_folders.hpp"

namespace tidex_lib::platform {

std::optional<std::string> superuser_in_foreign_folders() {
  return std::nullopt;
}

}  // namespace tidex_lib::platform
