#pragma once

#include <string>
#include <string_view>

#include "platform/names.hpp"

// Writing JSON text that goes out of the program (the replies): straight into
// a string, without a value tree, so a reply of many items costs one pass
// over their texts.
namespace tidex_lib {

// A value written as JSON text by the command's handler, carried into the
// reply unchanged.
struct JsonText {
  std::string text;
};

// Appends `text` to `out` as a JSON string: in double quotes; `"` and `\`
// escaped with a backslash; the control characters U+0008, U+0009, U+000A,
// U+000C and U+000D as \b, \t, \n, \f, \r and the other ones below U+0020 as
// \u00xx (lower-case hex); every other character as its own UTF-8 bytes
// (U+007F and non-ASCII included); each ill-formed UTF-8 sequence (each
// maximal subpart) as one U+FFFD. This is the text nlohmann::json's `dump`
// gives with `ensure_ascii` off and the `replace` error handler.
void append_json_string(std::string& out, std::string_view text);

// Appends the text of the stored name `name` (commands::name_text) as a JSON
// string, as append_json_string writes it: each part that is not valid
// Unicode as one U+FFFD. Where names are bytes, one pass over them.
void append_json_name(std::string& out, platform::NativeNameView name);

// The same when `name` is valid Unicode (commands::is_unicode_name);
// otherwise appends `fallback` as a JSON string instead. Returns whether the
// name was written. Where names are bytes, one pass over them.
bool append_json_name_or(std::string& out, platform::NativeNameView name,
                         std::string_view fallback);

// A text field of a record written as JSON (contract/results.hpp), viewing
// what it writes, which must outlive it: a text (as append_json_string
// writes it), a stored name (as append_json_name) or a JSON string already
// written (copied as it is: a text that many records share, written once).
class JsonField {
 public:
  JsonField() = default;
  static JsonField text(std::string_view text) { return JsonField(Form::kText, text, {}); }
  static JsonField name(platform::NativeNameView name) { return JsonField(Form::kName, {}, name); }
  static JsonField written(std::string_view json) { return JsonField(Form::kWritten, json, {}); }

  // Appends the field's JSON string to `out`.
  void append_to(std::string& out) const;

 private:
  enum class Form : unsigned char { kText, kName, kWritten };
  JsonField(Form form, std::string_view text, platform::NativeNameView name)
      : form_(form), text_(text), name_(name) {}

  Form form_ = Form::kText;
  std::string_view text_;
  platform::NativeNameView name_;
};

}  // namespace tidex_lib
