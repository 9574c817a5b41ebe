#include "base/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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

// ICU's NFKC, or nothing where its data is missing.
const icu::Normalizer2* nfkc() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* found = icu::Normalizer2::getNFKCInstance(status);
    return U_SUCCESS(status) ? found : nullptr;
  }();
  return instance;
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

std::string search_fold(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  const icu::Normalizer2* const normalizer = nfkc();
  std::string normalized;
  std::string_view source = text;
  if (normalizer != nullptr) {
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (!normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
      icu::StringByteSink<std::string> sink(&normalized);
      normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
      if (U_SUCCESS(status)) {
        source = normalized;
      }
    }
  }
  std::string out;
  out.reserve(source.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
  const auto length = static_cast<int32_t>(source.size());
  int32_t at = 0;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) {
      c = 0xFFFD;
    }
    if (normalizer == nullptr) {
      if (c >= 0xFF01 && c <= 0xFF5E) {
        c -= 0xFF01 - 0x21;
      } else if (c == 0x3000) {
        c = 0x20;
      }
    }
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char encoded[U8_MAX_LENGTH];
    int32_t written = 0;
    U8_APPEND_UNSAFE(encoded, written, c);
    out.append(encoded, static_cast<std::size_t>(written));
  }
  return out;
}

}  // namespace tidex_lib::commands
