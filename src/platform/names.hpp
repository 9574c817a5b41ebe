#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

// Names as the file system stores them (bytes on Linux, UTF-16 units on
// Windows) and the text derived from them. This is the one place where a
// native name becomes text or text becomes a native name; each platform has
// its own implementation (names_linux.cpp, names_windows.cpp).
namespace tidex_lib::commands {

using platform::NativeName;
using platform::NativeNameView;

// True when `name` is valid Unicode (valid UTF-8; valid UTF-16 on
// Windows), so that `name_text` gives it exactly.
bool is_unicode_name(NativeNameView name);

// `name` as UTF-8 text, each part that is not valid Unicode (each maximal
// ill-formed byte sequence; each unpaired surrogate on Windows) replaced by
// U+FFFD.
std::string name_text(NativeNameView name);

// The stored units of `name` as UTF-8 bytes, without a copy, where names
// are stored as bytes taken as UTF-8 (here: the name itself, not checked);
// nothing where they are stored otherwise (UTF-16 units on Windows), whose
// text only `name_text` gives. Lets a writer decode a name once.
std::optional<std::string_view> utf8_bytes(NativeNameView name);

// Tests whether the text of a name (`name_text`) begins with one text,
// without making that text where the name's own units settle it.
class TextPrefix {
 public:
  explicit TextPrefix(std::string_view text);

  // True when name_text(name) begins with the text.
  bool begins(NativeNameView name) const;

 private:
  std::string text_;
  // Where names are UTF-8 bytes and the text is well-formed without a
  // U+FFFD, name_text(name) begins with it exactly when the bytes do.
  bool bytes_decide_;
};

// UTF-8 `text` as a native name. On Windows the three-byte forms of
// surrogate code points become those single units and every other
// ill-formed sequence becomes U+FFFD; here the bytes stay as they are.
NativeName native_name(std::string_view text);

// The longest start of `name` of at most `units` units that does not end
// inside a character (nor inside an ill-formed byte sequence).
NativeNameView native_name_prefix(NativeNameView name, std::size_t units);

// A path as text: `name_text` of its native form.
std::string path_text(const std::filesystem::path& path);

}  // namespace tidex_lib::commands
