#pragma once

#include <string>
#include <string_view>

// Conversions between the UTF-16 of Windows names and messages and the
// program's UTF-8 text. Windows names are sequences of 16-bit units that need
// not be valid UTF-16 (an unpaired surrogate is a legal name character).
namespace tidex_lib::platform {

// `wide` as UTF-8 text, each unpaired surrogate replaced by U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

// `wide` in generalized UTF-8: valid UTF-16 gives exactly its UTF-8, and an
// unpaired surrogate becomes the three-byte form of its code point, so that
// `wide_from_wtf8` gives back every name unchanged, even one that is not
// valid UTF-16. Such a result is not valid UTF-8.
std::string wtf8_from_wide(std::wstring_view wide);

// UTF-8 or generalized UTF-8 as UTF-16: the three-byte form of a surrogate
// code point becomes that single unit; every ill-formed sequence (each
// maximal subpart) becomes U+FFFD.
std::wstring wide_from_wtf8(std::string_view bytes);

}  // namespace tidex_lib::platform
