#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers for names that are bytes: UTF-8 checks, lossy decoding and
// full Unicode case mapping.
namespace tidex_lib::commands {

// The length of the UTF-8 sequence that starts at `pos` (< bytes.size()):
// its byte count when it is well-formed, else the negated length of its
// maximal subpart (the bytes that one U+FFFD replaces, at least 1).
int utf8_sequence_length(std::string_view bytes, std::size_t pos);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each ill-formed sequence (each maximal subpart)
// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The longest start of `bytes` of at most `max_bytes` bytes that does not
// end inside a UTF-8 sequence (it never ends before a continuation byte).
std::string_view utf8_prefix(std::string_view bytes, std::size_t max_bytes);

// Full, locale-independent Unicode lower-casing of valid UTF-8 text
// (so "İ" becomes "i̇" and a final "Σ" becomes "ς").
std::string to_lower(std::string_view text);

// Valid UTF-8 `text` as the history's search compares names: brought to
// NFKC (so the full-width forms of ASCII become ASCII), then each code point
// simply case-folded (Unicode simple case folding, locale-independent).
// Where ICU has no NFKC data (the static Windows build carries none), only
// the full-width forms U+FF01..U+FF5E and the ideographic space are brought
// to their ASCII forms instead. The same text always gives the same result.
std::string search_fold(std::string_view text);

// Full, locale-independent Unicode upper-casing of valid UTF-8 text
// (so "ß" becomes "SS").
std::string to_upper(std::string_view text);

}  // namespace tidex_lib::commands
