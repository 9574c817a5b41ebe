#include "shell/facilities.hpp"

#include <QString>
#include <nlohmann/json.hpp>
#include <utility>

#include "config.hpp"
#include "json_input.hpp"
#include "shell/color_scheme.hpp"
#include "shell/dialogs.hpp"
#include "shell/notifications.hpp"

namespace tidex_lib::shell {

namespace {

using nlohmann::json;

// The text under `key`, or `fallback` when it is missing or not a string.
QString text_arg(const json& args, const char* key, const QString& fallback = {}) {
  if (auto it = args.find(key); it != args.end() && it->is_string()) {
    return QString::fromStdString(it->get<std::string>());
  }
  return fallback;
}

QString title_arg(const json& args) {
  QString title = text_arg(args, "title");
  if (title.isEmpty()) {
    title = QString::fromUtf8(config::kProductName.data(), config::kProductName.size());
  }
  return title;
}

}  // namespace

ShellFacilities::ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme)
    : dialog_parent_(std::move(dialog_parent)), scheme_(scheme) {}

bool ShellFacilities::handle(std::string_view name, std::string_view args_json, Reply reply) {
  const bool known = name == "dialog:ask" || name == "dialog:message" ||
                     name == "notification:notify" || name == "appearance:color_scheme";
  if (!known) {
    return false;
  }
  auto parsed = parse_json_input<json>(args_json.empty() ? std::string_view("{}") : args_json);
  if (!parsed && parsed.error() == JsonInputError::kTooDeep) {
    reply(std::unexpected("invalid args for command `" + std::string(name) +
                          "`: " + std::string(kJsonTooDeep)));
    return true;
  }
  const json args = parsed ? std::move(*parsed) : json();
  if (!args.is_object()) {
    reply(std::unexpected("invalid args for command `" + std::string(name) +
                          "`: expected a JSON object"));
    return true;
  }
  if (name == "dialog:ask") {
    ask(dialog_parent_(), title_arg(args), text_arg(args, "message"),
        box_kind_from(text_arg(args, "kind"), BoxKind::kWarning),
        [reply](bool yes) { reply(yes ? std::string("true") : std::string("false")); });
  } else if (name == "dialog:message") {
    show_message(dialog_parent_(), title_arg(args), text_arg(args, "message"),
                 box_kind_from(text_arg(args, "kind"), BoxKind::kInfo),
                 [reply] { reply(std::string("null")); });
  } else if (name == "notification:notify") {
    notify(title_arg(args), text_arg(args, "body"));
    reply(std::string("null"));
  } else {
    reply(json_string(scheme_.current().toStdString()));
  }
  return true;
}

}  // namespace tidex_lib::shell
