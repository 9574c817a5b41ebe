// Names on Linux are bytes, taken as UTF-8.
#include "base/unicode.hpp"
#include "platform/names.hpp"

namespace tidex_lib::commands {

bool is_unicode_name(NativeNameView name) {
  return is_valid_utf8(name);
}

std::string name_text(NativeNameView name) {
  return lossy_utf8(name);
}

NativeName native_name(std::string_view text) {
  return NativeName(text);
}

NativeNameView native_name_prefix(NativeNameView name, std::size_t units) {
  return utf8_prefix(name, units);
}

std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

}  // namespace tidex_lib::commands
