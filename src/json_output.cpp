#include "json_output.hpp"

#include <cstddef>

#include "commands/unicode.hpp"

namespace tidex_lib {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr char kHexDigits[] = "0123456789abcdef";

// True for the ASCII bytes that go into a JSON string as they are.
constexpr bool is_plain_ascii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

void append_escape(std::string& out, unsigned char byte) {
  out += '\\';
  switch (byte) {
    case '"':
      out += '"';
      break;
    case '\\':
      out += '\\';
      break;
    case '\b':
      out += 'b';
      break;
    case '\t':
      out += 't';
      break;
    case '\n':
      out += 'n';
      break;
    case '\f':
      out += 'f';
      break;
    case '\r':
      out += 'r';
      break;
    default:
      out += "u00";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Bytes that go out unchanged are copied in runs; `written` is where the
  // run not yet copied begins.
  std::size_t written = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (is_plain_ascii(byte)) {
      ++pos;
      continue;
    }
    if (byte >= 0x80) {
      const int length = commands::utf8_sequence_length(text, pos);
      if (length > 0) {
        pos += static_cast<std::size_t>(length);
        continue;
      }
      out.append(text.substr(written, pos - written));
      out.append(kReplacement);
      pos += static_cast<std::size_t>(-length);
    } else {
      out.append(text.substr(written, pos - written));
      append_escape(out, byte);
      ++pos;
    }
    written = pos;
  }
  out.append(text.substr(written));
  out += '"';
}

}  // namespace tidex_lib
