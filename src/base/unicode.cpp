#include "base/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

namespace tidex_lib::commands {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `pos`, or, for an ill-formed one, the
// negated length of its maximal subpart (at least 1 byte).
int sequence_length(std::string_view s, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    return 1;
  }
  int need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0)
      lo = 0xA0;
    if (lead == 0xED)
      hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0)
      lo = 0x90;
    if (lead == 0xF4)
      hi = 0x8F;
  } else {
    return -1;
  }
  int taken = 1;
  for (int i = 0; i < need; ++i) {
    const std::size_t at = pos + 1 + static_cast<std::size_t>(i);
    if (at >= s.size()) {
      return -taken;
    }
    const auto byte = static_cast<unsigned char>(s[at]);
    const bool ok = (i == 0) ? (byte >= lo && byte <= hi) : is_continuation(byte);
    if (!ok) {
      return -taken;
    }
    ++taken;
  }
  return taken;
}

template <class Map>
std::string map_case(std::string_view text, Map map) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  map(unicode);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

int utf8_sequence_length(std::string_view bytes, std::size_t pos) {
  return sequence_length(bytes, pos);
}

std::string_view utf8_prefix(std::string_view bytes, std::size_t max_bytes) {
  // Whole sequences only; an ill-formed one counts as its maximal subpart.
  std::size_t end = 0;
  while (end < bytes.size()) {
    const int length = sequence_length(bytes, end);
    const auto size = static_cast<std::size_t>(length < 0 ? -length : length);
    if (end + size > max_bytes) {
      break;
    }
    end += size;
  }
  return bytes.substr(0, end);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const int length = sequence_length(bytes, pos);
    if (length < 0) {
      return false;
    }
    pos += static_cast<std::size_t>(length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Well-formed runs are copied whole; `written` is where the run not yet
  // copied begins.
  std::string out;
  std::size_t written = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const int length = sequence_length(bytes, pos);
    if (length > 0) {
      pos += static_cast<std::size_t>(length);
      continue;
    }
    out.append(bytes.substr(written, pos - written));
    out.append("\xEF\xBF\xBD");
    pos += static_cast<std::size_t>(-length);
    written = pos;
  }
  out.append(bytes.substr(written));
  return out;
}

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return map_case(text, [](icu::UnicodeString& s) { s.toLower(icu::Locale::getRoot()); });
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  return map_case(text, [](icu::UnicodeString& s) { s.toUpper(icu::Locale::getRoot()); });
}

}  // namespace tidex_lib::commands
