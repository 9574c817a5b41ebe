#include "platform/windows/windows_text.hpp"

#include <cstdint>

namespace tidex_lib::platform {
namespace {

static_assert(sizeof(wchar_t) == 2, "Windows wide characters are UTF-16 code units");

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

// Converts UTF-16 to UTF-8; an unpaired surrogate is written as
// `unpaired(unit)` gives it.
template <class Unpaired>
std::string from_wide(std::wstring_view wide, Unpaired unpaired) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i]));
    if (is_high_surrogate(unit) && i + 1 < wide.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i + 1]));
      if (is_low_surrogate(next)) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? unpaired(unit) : unit);
  }
  return out;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string utf8_from_wide(std::wstring_view wide) {
  return from_wide(wide, [](char32_t) { return kReplacement; });
}

std::string wtf8_from_wide(std::wstring_view wide) {
  return from_wide(wide, [](char32_t unit) { return unit; });
}

std::wstring wide_from_wtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    // The sequence length and the range of the second byte, which rules out
    // overlong forms and code points above U+10FFFF. Surrogates (after 0xED)
    // are accepted: they are the generalized form of unpaired units.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      if (lead == 0xE0) {
        low = 0xA0;
      }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0) {
        low = 0x90;
      } else if (lead == 0xF4) {
        high = 0x8F;
      }
    } else {
      out += static_cast<wchar_t>(kReplacement);
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a shortfall replaces the
    // maximal subpart read so far with one U+FFFD.
    std::size_t taken = 1;
    bool complete = true;
    while (taken < length) {
      if (i + taken >= bytes.size()) {
        complete = false;
        break;
      }
      const auto byte = static_cast<unsigned char>(bytes[i + taken]);
      const bool fits = taken == 1 ? byte >= low && byte <= high : is_continuation(byte);
      if (!fits) {
        complete = false;
        break;
      }
      c = (c << 6) | (byte & 0x3F);
      ++taken;
    }
    if (complete) {
      append_utf16(out, c);
    } else {
      out += static_cast<wchar_t>(kReplacement);
    }
    i += taken;
  }
  return out;
}

}  // namespace tidex_lib::platform
