#include "bridge.hpp"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "commands/classify.hpp"
#include "commands/new_folders.hpp"
#include "commands/organize/organize.hpp"
#include "commands/organize/today.hpp"
#include "commands/recycle_bin.hpp"
#include "commands/system/duplicates.hpp"
#include "commands/system/undo.hpp"
#include "json_input.hpp"
#include "json_output.hpp"
#include "platform/platform.hpp"

namespace tidex_lib {
namespace {

using Json = nlohmann::ordered_json;
using commands::CategoryRule;

template <class T>
using Decoded = std::expected<T, std::string>;  // the value, or the reason it is invalid

// A string as the decoder quotes it: in double quotes, with quotes,
// backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// A float as the decoder shows it: shortest round-trip digits, never an
// exponent, always with a decimal point.
std::string float_text(double value) {
  char buffer[512];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, written.ec == std::errc() ? written.ptr : buffer);
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
  return text;
}

// What a JSON value is, as a type error names it.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
    case Json::value_t::binary:
      return "sequence";
    default:
      return "map";
  }
}

std::unexpected<std::string> invalid_type(const Json& found, std::string_view wanted) {
  return std::unexpected("invalid type: " + describe(found) + ", expected " + std::string(wanted));
}

Decoded<std::string> decode_text(const Json& value) {
  if (!value.is_string()) {
    return invalid_type(value, "a string");
  }
  return value.get_ref<const std::string&>();
}

Decoded<std::vector<std::string>> decode_text_list(const Json& value) {
  if (!value.is_array()) {
    return invalid_type(value, "a sequence");
  }
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const Json& item : value) {
    auto text = decode_text(item);
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    list.push_back(std::move(*text));
  }
  return list;
}

Decoded<CategoryRule> decode_rule(const Json& value) {
  if (!value.is_object()) {
    return invalid_type(value, "struct CategoryRule");
  }
  // Fields are checked in the order they appear; missing ones at the end.
  std::optional<std::string> name;
  std::optional<std::vector<std::string>> extensions;
  for (const auto& [key, field] : value.items()) {
    if (key == "name") {
      auto text = decode_text(field);
      if (!text) {
        return std::unexpected(std::move(text.error()));
      }
      name = std::move(*text);
    } else if (key == "extensions") {
      auto list = decode_text_list(field);
      if (!list) {
        return std::unexpected(std::move(list.error()));
      }
      extensions = std::move(*list);
    }
  }
  if (!name) {
    return std::unexpected(std::string("missing field `name`"));
  }
  if (!extensions) {
    return std::unexpected(std::string("missing field `extensions`"));
  }
  return CategoryRule{std::move(*name), std::move(*extensions)};
}

Decoded<std::vector<CategoryRule>> decode_rule_list(const Json& value) {
  if (!value.is_array()) {
    return invalid_type(value, "a sequence");
  }
  std::vector<CategoryRule> rules;
  rules.reserve(value.size());
  for (const Json& item : value) {
    auto rule = decode_rule(item);
    if (!rule) {
      return std::unexpected(std::move(rule.error()));
    }
    rules.push_back(std::move(*rule));
  }
  return rules;
}

// Decodes the arguments of one call, key by key, naming the first bad one.
class Arguments {
 public:
  Arguments(std::string_view command, std::string_view args_json)
      : command_(command), parsed_(parse_json_input<Json>(args_json)) {}

  Decoded<std::string> text(std::string_view key) { return take(key, decode_text); }
  Decoded<std::vector<std::string>> text_list(std::string_view key) {
    return take(key, decode_text_list);
  }
  Decoded<std::vector<CategoryRule>> rule_list(std::string_view key) {
    return take(key, decode_rule_list);
  }

 private:
  template <class Decode>
  auto take(std::string_view key, Decode decode) -> decltype(decode(std::declval<const Json&>())) {
    if (!parsed_ && parsed_.error() == JsonInputError::kTooDeep) {
      return failure(key, std::string(kJsonTooDeep));
    }
    if (!parsed_) {
      return failure(key, "command " + std::string(command_) + " expected a value for key " +
                              std::string(key) + " but the IPC call used a bytes payload");
    }
    const Json* value = nullptr;
    if (parsed_->is_object()) {
      if (auto found = parsed_->find(key); found != parsed_->end()) {
        value = &*found;
      }
    }
    if (value == nullptr) {
      return failure(
          key, "command " + std::string(command_) + " missing required key " + std::string(key));
    }
    auto decoded = decode(*value);
    if (!decoded) {
      return failure(key, decoded.error());
    }
    return decoded;
  }

  std::unexpected<std::string> failure(std::string_view key, const std::string& reason) const {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                           std::string(command_) + "`: " + reason);
  }

  std::string_view command_;
  std::expected<Json, JsonInputError> parsed_;
};

CallResult encode(const commands::Result<std::uint64_t>& result) {
  if (!result) {
    return std::unexpected(result.error());
  }
  return std::to_string(*result);
}

// A preview's reply: a JSON array of objects with two string fields, written
// item by item as the command shows them, without keeping the items.
class PreviewText {
 public:
  PreviewText(std::string_view first_key, std::string_view second_key) {
    append_json_string(first_key_, first_key);
    first_key_ += ':';
    second_key_ = ',';
    append_json_string(second_key_, second_key);
    second_key_ += ':';
  }

  // Writes one item; the sink to give the command.
  commands::PreviewSink sink() {
    return [this](std::string_view first, std::string_view second) {
      if (text_.size() > 1) {
        text_ += ',';
      }
      text_ += '{';
      text_ += first_key_;
      append_json_string(text_, first);
      text_ += second_key_;
      append_json_string(text_, second);
      text_ += '}';
    };
  }

  // The reply once the command has ended: the array, or the command's error.
  CallResult reply(commands::Result<void> shown) {
    if (!shown) {
      return std::unexpected(std::move(shown.error()));
    }
    text_ += ']';
    return std::move(text_);
  }

 private:
  std::string first_key_;
  std::string second_key_;
  std::string text_ = "[";
};

// Unwraps each decoded argument in turn; the first failure is the reply.
#define TIDEX_DECODE(var, expr)                     \
  auto var = (expr);                                \
  if (!var) {                                       \
    return std::unexpected(std::move(var.error())); \
  }

std::optional<CallResult> run(platform::Platform& os, state::AppState& state, std::string_view name,
                              std::string_view args_json) {
  Arguments args(name, args_json);
  if (name == "get_organization_preview") {
    TIDEX_DECODE(prefix, args.text("prefix"));
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    PreviewText preview("filename", "target_dir");
    return preview.reply(
        commands::show_organization_preview(os, *prefix, *excluded, preview.sink()));
  }
  if (name == "organize_files") {
    TIDEX_DECODE(prefix, args.text("prefix"));
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    return encode(commands::organize_files(os, state, *prefix, *excluded));
  }
  if (name == "organize_today_files") {
    TIDEX_DECODE(today_prefix, args.text("todayPrefix"));
    TIDEX_DECODE(folder_name, args.text("folderName"));
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    return encode(
        commands::organize_today_files(os, state, *today_prefix, *folder_name, *excluded));
  }
  if (name == "undo_last_operation") {
    return encode(commands::undo_last_operation(os, state));
  }
  if (name == "get_classification_preview") {
    TIDEX_DECODE(prefix, args.text("prefix"));
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    TIDEX_DECODE(rules, args.rule_list("rules"));
    PreviewText preview("folder_name", "category");
    return preview.reply(
        commands::show_classification_preview(os, *prefix, *excluded, *rules, preview.sink()));
  }
  if (name == "classify_folders") {
    TIDEX_DECODE(prefix, args.text("prefix"));
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    TIDEX_DECODE(rules, args.rule_list("rules"));
    return encode(commands::classify_folders(os, state, *prefix, *excluded, *rules));
  }
  if (name == "delete_duplicate_files") {
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    return encode(commands::delete_duplicate_files(os, *excluded));
  }
  if (name == "delete_new_folders") {
    TIDEX_DECODE(excluded, args.text_list("excluded"));
    return encode(commands::delete_new_folders(os, *excluded));
  }
  if (name == "empty_recycle_bin") {
    return encode(commands::empty_recycle_bin(os));
  }
  return std::nullopt;
}

#undef TIDEX_DECODE

}  // namespace

std::optional<CallResult> dispatch(state::AppState& state, std::string_view name,
                                   std::string_view args_json) {
  return dispatch(platform::system_platform(), state, name, args_json);
}

std::optional<CallResult> dispatch(platform::Platform& os, state::AppState& state,
                                   std::string_view name, std::string_view args_json) {
  try {
    return run(os, state, name, args_json);
  } catch (const std::exception& error) {
    // Nothing above is expected to throw; an allocation failure or a library
    // fault still becomes a failed call rather than crossing the boundary.
    return CallResult(std::unexpected(std::string(error.what())));
  }
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace tidex_lib
