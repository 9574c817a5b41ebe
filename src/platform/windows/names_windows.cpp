// Names on Windows are UTF-16 units, not necessarily valid UTF-16.
#include "platform/names.hpp"
#include "platform/windows/windows_text.hpp"

namespace tidex_lib::commands {
namespace {

bool is_high_surrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool is_unicode_name(NativeNameView name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (is_high_surrogate(name[i]) && i + 1 < name.size() && is_low_surrogate(name[i + 1])) {
      ++i;
    } else if (is_high_surrogate(name[i]) || is_low_surrogate(name[i])) {
      return false;
    }
  }
  return true;
}

std::string name_text(NativeNameView name) {
  return platform::utf8_from_wide(name);
}

std::optional<std::string_view> utf8_bytes(NativeNameView) {
  return std::nullopt;
}

TextPrefix::TextPrefix(std::string_view text) : text_(text), bytes_decide_(false) {}

bool TextPrefix::begins(NativeNameView name) const {
  return platform::utf8_from_wide(name).starts_with(text_);
}

NativeName native_name(std::string_view text) {
  return platform::wide_from_wtf8(text);
}

NativeNameView native_name_prefix(NativeNameView name, std::size_t units) {
  if (name.size() <= units) {
    return name;
  }
  // A surrogate pair is one character: never keep its first half alone.
  std::size_t end = units;
  if (end > 0 && is_high_surrogate(name[end - 1]) && is_low_surrogate(name[end])) {
    --end;
  }
  return name.substr(0, end);
}

std::string path_text(const std::filesystem::path& path) {
  return platform::utf8_from_wide(path.native());
}

}  // namespace tidex_lib::commands
