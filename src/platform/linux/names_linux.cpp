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

std::optional<std::string_view> utf8_bytes(NativeNameView name) {
  return name;
}

// A well-formed text ends at a character boundary: where the bytes begin
// with it, lossy decoding copies those characters unchanged; where the lossy
// text begins with it and it holds no U+FFFD, none of its characters was a
// replacement, so the bytes begin with it too.
TextPrefix::TextPrefix(std::string_view text)
    : text_(text),
      bytes_decide_(is_valid_utf8(text) && text.find("\xEF\xBF\xBD") == std::string_view::npos) {}

bool TextPrefix::begins(NativeNameView name) const {
  if (bytes_decide_) {
    return name.starts_with(text_);
  }
  return lossy_utf8(name).starts_with(text_);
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
