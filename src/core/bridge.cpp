#include "core/bridge.hpp"

#include <charconv>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>
#include <vector>

#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/recycle_bin.hpp"
#include "core/commands/undo.hpp"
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

// One argument of a command: its key and the decoder of its value.
template <class T>
struct Argument {
  std::string_view key;
  Decoded<T> (*decode)(const Json&);
};

// Decodes the arguments of one call, key by key, naming the first bad one.
class Arguments {
 public:
  Arguments(std::string_view command, std::string_view args_json)
      : command_(command), parsed_(parse_json_input<Json>(args_json)) {}

  // Decodes `argument` into `value`; false, with `error` set, when it is bad.
  template <class T>
  bool take(const Argument<T>& argument, std::optional<T>& value, std::string& error) {
    auto decoded = take(argument.key, argument.decode);
    if (!decoded) {
      error = std::move(decoded.error());
      return false;
    }
    value = std::move(*decoded);
    return true;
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
    return std::unexpected(error_text(CommandError::bad_argument(command_, key, reason)));
  }

  std::string_view command_;
  std::expected<Json, JsonInputError> parsed_;
};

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
      return failure_text(shown.error());
    }
    text_ += ']';
    return std::move(text_);
  }

 private:
  std::string first_key_;
  std::string second_key_;
  std::string text_ = "[";
};

constexpr Argument<std::string> kPrefix{"prefix", decode_text};
constexpr Argument<std::string> kTodayPrefix{"todayPrefix", decode_text};
constexpr Argument<std::string> kFolderName{"folderName", decode_text};
constexpr Argument<std::vector<std::string>> kExcluded{"excluded", decode_text_list};
constexpr Argument<std::vector<CategoryRule>> kRules{"rules", decode_rule_list};

// Runs one command on the call's platform, state and arguments.
using Runner = std::function<CallResult(platform::Platform&, state::AppState&, Arguments&)>;

// One row of the table: the command's name, its argument keys in decoding
// order, and how it runs.
struct Command {
  std::string_view name;
  std::vector<std::string_view> keys;
  Runner run;
};

// The row for `name`: decodes `arguments` in the order given, stopping at the
// first bad one, then returns `call(os, state, value...)`, which runs the
// command and encodes its result.
template <class Call, class... T>
Command command(std::string_view name, Call call, Argument<T>... arguments) {
  return Command{
      name,
      {arguments.key...},
      [call, decoders = std::tuple<Argument<T>...>(arguments...)](
          platform::Platform& os, state::AppState& state, Arguments& args) -> CallResult {
        std::tuple<std::optional<T>...> values;
        std::string error;
        const auto decode_all = [&]<std::size_t... I>(std::index_sequence<I...>) {
          return (args.take(std::get<I>(decoders), std::get<I>(values), error) && ...);
        };
        if (!decode_all(std::index_sequence_for<T...>{})) {
          return std::unexpected(std::move(error));
        }
        return std::apply([&](auto&... value) { return call(os, state, *value...); }, values);
      }};
}

using Os = platform::Platform;
using State = state::AppState;
using Text = std::string;
using TextList = std::vector<std::string>;
using RuleList = std::vector<CategoryRule>;

// Every command the page and tidex-cli can call, in the order tidex-cli
// lists them; each argument's key is decoded in the order written here.
const std::vector<Command>& command_rows() {
  static const std::vector<Command> rows{
      command(
          "get_organization_preview",
          [](Os& os, State&, const Text& prefix, const TextList& excluded) {
            PreviewText preview("filename", "target_dir");
            return preview.reply(
                commands::show_organization_preview(os, prefix, excluded, preview.sink()));
          },
          kPrefix, kExcluded),
      command(
          "organize_files",
          [](Os& os, State& state, const Text& prefix, const TextList& excluded) {
            return encode(commands::organize_files(os, state, prefix, excluded));
          },
          kPrefix, kExcluded),
      command(
          "organize_today_files",
          [](Os& os, State& state, const Text& today_prefix, const Text& folder_name,
             const TextList& excluded) {
            return encode(
                commands::organize_today_files(os, state, today_prefix, folder_name, excluded));
          },
          kTodayPrefix, kFolderName, kExcluded),
      command(
          "undo_last_operation",
          [](Os& os, State& state) { return encode(commands::undo_last_operation(os, state)); }),
      command(
          "get_classification_preview",
          [](Os& os, State&, const Text& prefix, const TextList& excluded, const RuleList& rules) {
            PreviewText preview("folder_name", "category");
            return preview.reply(
                commands::show_classification_preview(os, prefix, excluded, rules, preview.sink()));
          },
          kPrefix, kExcluded, kRules),
      command(
          "classify_folders",
          [](Os& os, State& state, const Text& prefix, const TextList& excluded,
             const RuleList& rules) {
            return encode(commands::classify_folders(os, state, prefix, excluded, rules));
          },
          kPrefix, kExcluded, kRules),
      command(
          "delete_duplicate_files",
          [](Os& os, State&, const TextList& excluded) {
            return encode(commands::delete_duplicate_files(os, excluded));
          },
          kExcluded),
      command(
          "delete_new_folders",
          [](Os& os, State&, const TextList& excluded) {
            return encode(commands::delete_new_folders(os, excluded));
          },
          kExcluded),
      command("empty_recycle_bin",
              [](Os& os, State&) { return encode(commands::empty_recycle_bin(os)); }),
  };
  return rows;
}

std::optional<CallResult> run(platform::Platform& os, state::AppState& state, std::string_view name,
                              std::string_view args_json) {
  for (const Command& row : command_rows()) {
    if (row.name == name) {
      Arguments args(name, args_json);
      return row.run(os, state, args);
    }
  }
  return std::nullopt;
}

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

std::vector<CommandInfo> command_table() {
  std::vector<CommandInfo> table;
  for (const Command& row : command_rows()) {
    table.push_back(CommandInfo{row.name, row.keys});
  }
  return table;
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
