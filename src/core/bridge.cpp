#include "core/bridge.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <vector>

#include "contract/handlers.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/error_text.hpp"
#include "core/json_input.hpp"
#include "core/json_output.hpp"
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

// The reason a text or a list is longer than its argument allows: "invalid
// length {N}, expected {what} {most} {unit}".
std::unexpected<std::string> invalid_length(std::size_t length, std::string_view what,
                                            std::size_t most, std::string_view unit) {
  return std::unexpected("invalid length " + std::to_string(length) + ", expected " +
                         std::string(what) + " of at most " + std::to_string(most) + " " +
                         std::string(unit));
}

// Its length is checked before the text is copied.
Decoded<std::string> decode_text(const Json& value, std::size_t max_bytes) {
  if (!value.is_string()) {
    return invalid_type(value, "a string");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > max_bytes) {
    return invalid_length(text.size(), "a string", max_bytes, "bytes");
  }
  return text;
}

// A list's length is checked before its items, so an oversized list costs
// no decoding.
Decoded<std::vector<std::string>> decode_text_list(const Json& value, std::size_t max_items,
                                                   std::size_t max_item_bytes) {
  if (!value.is_array()) {
    return invalid_type(value, "a sequence");
  }
  if (value.size() > max_items) {
    return invalid_length(value.size(), "a sequence", max_items, "items");
  }
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const Json& item : value) {
    auto text = decode_text(item, max_item_bytes);
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    list.push_back(std::move(*text));
  }
  return list;
}

// A text that must be one of `values` (any, when there are none).
Decoded<std::string> decode_choice(const Json& value, const contract::Argument& argument) {
  auto text = decode_text(value, argument.max_bytes);
  if (text && !argument.values.empty() &&
      std::ranges::find(argument.values, *text) == argument.values.end()) {
    std::string expected;
    for (const std::string_view allowed : argument.values) {
      expected += (expected.empty() ? "one of `" : ", `") + std::string(allowed) + "`";
    }
    return std::unexpected("unknown variant `" + *text + "`, expected " + expected);
  }
  return text;
}

Decoded<std::uint64_t> decode_count(const Json& value) {
  if (!value.is_number_unsigned()) {
    return invalid_type(value, "a count");
  }
  return value.get<std::uint64_t>();
}

Decoded<Json> check_value(const Json& value, const contract::Argument& argument);

// A record sent as a JSON object, checked field by field by `record`'s table
// (contract/commands.hpp): the fields it declares, in its order; other keys
// are dropped. Fields are checked in the order they appear, missing ones at
// the end, as "missing field `{key}`".
Decoded<Json> check_record(const Json& value, const contract::Record& record) {
  if (!value.is_object()) {
    return invalid_type(value, "struct " + std::string(record.name));
  }
  std::vector<std::optional<Json>> fields(record.fields.size());
  for (const auto& [key, field] : value.items()) {
    const auto declared =
        std::ranges::find(record.fields, std::string_view(key), &contract::Argument::key);
    if (declared == record.fields.end()) {
      continue;
    }
    auto checked = check_value(field, *declared);
    if (!checked) {
      return std::unexpected(std::move(checked.error()));
    }
    fields[static_cast<std::size_t>(declared - record.fields.begin())] = std::move(*checked);
  }
  Json out = Json::object();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]) {
      out[std::string(record.fields[i].key)] = std::move(*fields[i]);
    } else if (!record.fields[i].optional) {
      return std::unexpected("missing field `" + std::string(record.fields[i].key) + "`");
    }
  }
  return out;
}

// A list of records, its length checked before its items.
Decoded<Json> check_record_list(const Json& value, const contract::Argument& argument) {
  if (!value.is_array()) {
    return invalid_type(value, "a sequence");
  }
  if (value.size() > argument.max_items) {
    return invalid_length(value.size(), "a sequence", argument.max_items, "items");
  }
  Json list = Json::array();
  for (const Json& item : value) {
    auto record = check_record(item, *argument.record);
    if (!record) {
      return std::unexpected(std::move(record.error()));
    }
    list.push_back(std::move(*record));
  }
  return list;
}

// The value of `argument`, whatever its type, checked by its type and bounds
// as the typed decoding below checks it, and given back as JSON.
Decoded<Json> check_value(const Json& value, const contract::Argument& argument) {
  switch (argument.type) {
    case contract::Type::kString:
      return decode_choice(value, argument);
    case contract::Type::kStringList:
      return decode_text_list(value, argument.max_items, argument.max_bytes);
    case contract::Type::kRecordList:
      return check_record_list(value, argument);
    case contract::Type::kBoolean:
      if (!value.is_boolean()) {
        return invalid_type(value, "a boolean");
      }
      return value;
    case contract::Type::kCount:
      return decode_count(value);
  }
  return invalid_type(value, "a value of the contract");
}

Decoded<std::vector<CategoryRule>> decode_rule_list(const Json& value,
                                                    const contract::Argument& argument) {
  auto checked = check_record_list(value, argument);
  if (!checked) {
    return std::unexpected(std::move(checked.error()));
  }
  std::vector<CategoryRule> rules;
  rules.reserve(checked->size());
  const std::string name_key(contract::kCategoryRuleName.key);
  const std::string extensions_key(contract::kCategoryRuleExtensions.key);
  for (Json& checked_rule : *checked) {
    CategoryRule rule;
    rule.name = std::move(checked_rule[name_key].get_ref<std::string&>());
    Json& extensions = checked_rule[extensions_key];
    rule.extensions.reserve(extensions.size());
    for (Json& extension : extensions) {
      rule.extensions.push_back(std::move(extension.get_ref<std::string&>()));
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

template <class T>
constexpr bool kHasNoDecoder = false;

// The value of an argument whose C++ type (as the contract maps its type) is
// T, within the argument's bounds. A type of the contract that no branch
// here decodes fails the build.
template <class T>
Decoded<T> decode(const Json& value, const contract::Argument& argument) {
  if constexpr (std::is_same_v<T, std::string>) {
    return decode_choice(value, argument);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) {
      return invalid_type(value, "a boolean");
    }
    return value.get<bool>();
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    auto number = decode_count(value);
    // A count is at most its argument's largest value (max_items).
    if (number && *number > argument.max_items) {
      return std::unexpected("invalid value: " + describe(value) + ", expected at most " +
                             std::to_string(argument.max_items));
    }
    return number;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return decode_text_list(value, argument.max_items, argument.max_bytes);
  } else if constexpr (std::is_same_v<T, std::vector<CategoryRule>>) {
    static_assert(contract::kRecordCategoryRule.fields.size() == 2);
    return decode_rule_list(value, argument);
  } else if constexpr (std::is_same_v<T, Json>) {
    return check_value(value, argument);
  } else {
    static_assert(kHasNoDecoder<T>,
                  "an argument type of the contract that the bridge cannot decode");
  }
}

// A command's failure as the reply carries it: the text the user reads.
std::unexpected<std::string> failure_text(const CommandError& error) {
  return std::unexpected(error_text(error));
}

CallResult encode(const commands::Result<std::uint64_t>& result) {
  if (!result) {
    return failure_text(result.error());
  }
  return std::to_string(*result);
}

// A preview's reply: a JSON array of objects with two string fields, written
// item by item as the command shows them, without keeping the items. Each
// stored name is decoded once, as it is written.
class PreviewText final : public commands::PreviewSink {
 public:
  // Writes into `text`, which holds "[" and what has been written.
  PreviewText(std::string& text, std::string_view first_key, std::string_view second_key)
      : text_(text) {
    append_json_string(first_key_, first_key);
    first_key_ += ':';
    second_key_ = ',';
    append_json_string(second_key_, second_key);
    second_key_ += ':';
  }

  void show(platform::NativeNameView name, std::string_view second) const override {
    open_item();
    append_json_name(text_, name);
    close_item(second);
  }

  void show_or(platform::NativeNameView name, std::string_view fallback,
               std::string_view second) const override {
    open_item();
    append_json_name_or(text_, name, fallback);
    close_item(second);
  }

 private:
  void open_item() const {
    if (text_.size() > 1) {
      text_ += ',';
    }
    text_ += '{';
    text_ += first_key_;
  }

  // The second fields repeat (a few target folders for many entries): the
  // last one's JSON is kept and reused while it does.
  void close_item(std::string_view second) const {
    if (!last_second_ || second != *last_second_) {
      last_second_.emplace(second);
      last_second_json_ = second_key_;
      append_json_string(last_second_json_, second);
      last_second_json_ += '}';
    }
    text_ += last_second_json_;
  }

  std::string& text_;
  std::string first_key_;
  std::string second_key_;
  // The cache of close_item, which the const calls of the sink fill.
  mutable std::optional<std::string> last_second_;
  mutable std::string last_second_json_;
};

// The argument `argument` of the call `call` from its parsed arguments,
// decoded, or the failure that names it.
template <class T>
Decoded<T> take_argument(const std::expected<Json, JsonInputError>& parsed, std::string_view call,
                         const contract::Argument& argument) {
  const std::string key(argument.key);
  const auto failure = [&](const std::string& reason) {
    return std::unexpected(error_text(CommandError::bad_argument(call, key, reason)));
  };
  if (!parsed && parsed.error() == JsonInputError::kTooDeep) {
    return failure(std::string(kJsonTooDeep));
  }
  if (!parsed) {
    return failure("command " + std::string(call) + " expected a value for key " + key +
                   " but the IPC call used a bytes payload");
  }
  const Json* value = nullptr;
  if (parsed->is_object()) {
    if (auto found = parsed->find(key); found != parsed->end()) {
      value = &*found;
    }
  }
  if (value == nullptr) {
    return failure("command " + std::string(call) + " missing required key " + key);
  }
  auto decoded = decode<T>(*value, argument);
  if (!decoded) {
    return failure(decoded.error());
  }
  return decoded;
}

// One call of a command as the contract's dispatch (contract/handlers.hpp)
// runs it: decodes the arguments key by key, naming the first bad one, and
// encodes the handler's result.
class Call {
 public:
  using Reply = CallResult;

  Call(const contract::Command& command, std::string_view args_json)
      : command_(command.name), parsed_(parse_json_input<Json>(args_json)) {}

  // The argument decoded, or the failure that names it.
  template <class T>
  Decoded<T> take(const contract::Argument& argument) {
    return take_argument<T>(parsed_, command_, argument);
  }

  // The same for an argument that may be left out: nothing when its key is
  // absent (or null).
  template <class T>
  Decoded<std::optional<T>> take_optional(const contract::Argument& argument) {
    if (parsed_ && parsed_->is_object()) {
      const auto found = parsed_->find(std::string(argument.key));
      if (found == parsed_->end() || found->is_null()) {
        return std::optional<T>();
      }
    }
    auto decoded = take<T>(argument);
    if (!decoded) {
      return std::unexpected(std::move(decoded.error()));
    }
    return std::optional<T>(std::move(*decoded));
  }

  Reply count(const commands::Result<std::uint64_t>& result) { return encode(result); }

  Reply json(commands::Result<JsonText> result) {
    if (!result) {
      return failure_text(result.error());
    }
    return std::move(result->text);
  }

  // The reply of `run(sink)`, which shows a preview's items through the
  // sink: an array of objects with the two keys.
  template <class Run>
  Reply preview(std::string_view first_key, std::string_view second_key, Run run) {
    std::string text = "[";
    const PreviewText sink(text, first_key, second_key);
    commands::Result<void> shown = run(static_cast<const commands::PreviewSink&>(sink));
    if (!shown) {
      return failure_text(shown.error());
    }
    text += ']';
    return text;
  }

 private:
  std::string_view command_;
  std::expected<Json, JsonInputError> parsed_;
};

}  // namespace

std::optional<CallResult> dispatch(state::AppState& state, std::string_view name,
                                   std::string_view args_json) {
  return dispatch(platform::system_platform(), state, name, args_json);
}

std::optional<CallResult> dispatch(platform::Platform& os, state::AppState& state,
                                   std::string_view name, std::string_view args_json) {
  return dispatch(os, state, unwatched_run(), name, args_json);
}

std::optional<CallResult> dispatch(platform::Platform& os, state::AppState& state, RunContext& run,
                                   std::string_view name, std::string_view args_json) {
  if (args_json.size() > kMaxArgumentsBytes) {
    if (std::ranges::find(contract::kCommands, name, &contract::Command::name) ==
        std::ranges::end(contract::kCommands)) {
      return std::nullopt;
    }
    return CallResult(std::unexpected(arguments_too_long(name)));
  }
  try {
    return contract::run_command<Call>(name, args_json, os, state, run);
  } catch (const std::exception& error) {
    // Nothing above is expected to throw; an allocation failure or a library
    // fault still becomes a failed call rather than crossing the boundary.
    return CallResult(std::unexpected(std::string(error.what())));
  }
}

struct CallArguments::Parsed {
  std::expected<Json, JsonInputError> json;
};

CallArguments::CallArguments(std::string_view call, std::string_view args_json)
    : call_(call), parsed_(std::make_unique<Parsed>(Parsed{parse_json_input<Json>(args_json)})) {}

CallArguments::~CallArguments() = default;

std::expected<std::string, std::string> CallArguments::text(
    const contract::Argument& argument) const {
  return take_argument<std::string>(parsed_->json, call_, argument);
}

std::expected<std::vector<std::string>, std::string> CallArguments::texts(
    const contract::Argument& argument) const {
  return take_argument<std::vector<std::string>>(parsed_->json, call_, argument);
}

std::expected<bool, std::string> CallArguments::boolean(const contract::Argument& argument) const {
  return take_argument<bool>(parsed_->json, call_, argument);
}

std::expected<std::uint64_t, std::string> CallArguments::count(
    const contract::Argument& argument) const {
  return take_argument<std::uint64_t>(parsed_->json, call_, argument);
}

std::expected<std::string, std::string> CallArguments::text_or(const contract::Argument& argument,
                                                               std::string fallback) const {
  const auto& json = parsed_->json;
  if (json && json->is_object() && !json->contains(std::string(argument.key))) {
    return fallback;
  }
  return take_argument<std::string>(json, call_, argument);
}

std::expected<std::string, std::string> CallArguments::json(
    const contract::Argument& argument) const {
  auto checked = take_argument<Json>(parsed_->json, call_, argument);
  if (!checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // The texts came from parsed JSON: valid UTF-8, which dump keeps as it is.
  return checked->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::span<const contract::Command> command_table() {
  return contract::kCommands;
}

std::expected<auto_organize::OrganizeSettings, std::string> decode_organize_settings(
    platform::Platform& os, std::string_view command, std::string_view args_json) {
  // organize_files's arguments, under the caller's name.
  static_assert(contract::kOrganizeFilesArguments.size() == 2 &&
                    contract::kOrganizeFilesArguments[0].key == "prefix" &&
                    contract::kOrganizeFilesArguments[1].key == "excluded",
                "the settings decode organize_files's prefix and excluded");
  const contract::Command named{command, contract::kOrganizeFilesArguments};
  Call call(named, args_json);
  auto prefix = call.take<std::string>(contract::kOrganizeFilesArguments[0]);
  if (!prefix) {
    return std::unexpected(std::move(prefix.error()));
  }
  // Every target folder is the prefix and a non-empty tail of letters, so
  // the prefix fails for all of them or for none.
  if (!commands::check_target_name(os, commands::extension_folder_name(*prefix, ""))) {
    return std::unexpected(error_text(
        CommandError::bad_argument(command, "prefix",
                                   "invalid value: " + describe(Json(*prefix)) +
                                       ", expected a prefix of one folder name on the Desktop")));
  }
  auto excluded = call.take<std::vector<std::string>>(contract::kOrganizeFilesArguments[1]);
  if (!excluded) {
    return std::unexpected(std::move(excluded.error()));
  }
  auto_organize::OrganizeSettings settings{std::move(*prefix), std::move(*excluded), std::nullopt};
  // The arguments decoded above are an object.
  const Json parsed = *parse_json_input<Json>(args_json);
  if (const auto settle = parsed.find("settleMs"); settle != parsed.end()) {
    const auto most = static_cast<std::uint64_t>(auto_organize::kMaxSettle.count());
    if (!settle->is_number_unsigned() || settle->get<std::uint64_t>() > most) {
      return std::unexpected(error_text(CommandError::bad_argument(
          command, "settleMs",
          invalid_type(*settle, "milliseconds from 0 to " + std::to_string(most)).error())));
    }
    settings.settle = std::chrono::milliseconds(settle->get<std::uint64_t>());
  }
  return settings;
}

std::string arguments_too_long(std::string_view name) {
  return error_text(CommandError::bad_argument(
      name, "", "longer than " + std::to_string(kMaxArgumentsBytes) + " bytes"));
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
