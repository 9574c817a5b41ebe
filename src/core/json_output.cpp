#include "core/json_output.hpp"

#include <array>
#include <cstddef>

#include "base/unicode.hpp"

namespace tidex_lib {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr char kHexDigits[] = "0123456789abcdef";

// What a byte needs in a JSON string: nothing (ASCII that goes out as it
// is), an escape, or a check of the UTF-8 sequence it begins.
enum class ByteClass : unsigned char { kPlain, kEscape, kSequence };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    classes[byte] = byte < 0x20 || byte == '"' || byte == '\\' ? ByteClass::kEscape
                    : byte >= 0x80                             ? ByteClass::kSequence
                                                               : ByteClass::kPlain;
  }
  return classes;
}();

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

// What the writer does at an ill-formed sequence.
enum class IllFormed : unsigned char { kReplace, kStop };

// Appends `text` as a JSON string. At an ill-formed sequence, kReplace
// writes one U+FFFD for it and goes on; kStop returns false with `out`
// holding part of the string. Returns true when the string was written whole.
template <IllFormed kAtIllFormed>
bool append_json(std::string& out, std::string_view text) {
  out += '"';
  // Bytes that go out unchanged are copied in runs; `written` is where the
  // run not yet copied begins.
  std::size_t written = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    const ByteClass kind = kByteClasses[byte];
    if (kind == ByteClass::kPlain) {
      ++pos;
      continue;
    }
    if (kind == ByteClass::kSequence) {
      const int length = commands::utf8_sequence_length(text, pos);
      if (length > 0) {
        pos += static_cast<std::size_t>(length);
        continue;
      }
      if constexpr (kAtIllFormed == IllFormed::kStop) {
        return false;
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
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  append_json<IllFormed::kReplace>(out, text);
}

void append_json_name(std::string& out, platform::NativeNameView name) {
  if (const std::optional<std::string_view> bytes = commands::utf8_bytes(name)) {
    append_json<IllFormed::kReplace>(out, *bytes);
  } else {
    append_json<IllFormed::kReplace>(out, commands::name_text(name));
  }
}

bool append_json_name_or(std::string& out, platform::NativeNameView name,
                         std::string_view fallback) {
  if (const std::optional<std::string_view> bytes = commands::utf8_bytes(name)) {
    // The name is checked as it is written; an ill-formed one is taken back.
    const std::size_t start = out.size();
    if (append_json<IllFormed::kStop>(out, *bytes)) {
      return true;
    }
    out.resize(start);
  } else if (commands::is_unicode_name(name)) {
    append_json<IllFormed::kReplace>(out, commands::name_text(name));
    return true;
  }
  append_json<IllFormed::kReplace>(out, fallback);
  return false;
}

void JsonField::append_to(std::string& out) const {
  switch (form_) {
    case Form::kText:
      append_json_string(out, text_);
      return;
    case Form::kName:
      append_json_name(out, name_);
      return;
    case Form::kWritten:
      out += text_;
      return;
  }
}

}  // namespace tidex_lib
