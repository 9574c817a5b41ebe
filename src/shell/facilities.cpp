#include "shell/facilities.hpp"

#include <QString>
#include <algorithm>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "contract/shell.hpp"
#include "core/json_input.hpp"
#include "shell/color_scheme.hpp"
#include "shell/config.hpp"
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

// One facility: its name and what it does with its arguments and reply.
struct Facility {
  std::string_view name;
  void (*run)(std::function<QWidget*()>& dialog_parent, ColorScheme& scheme, const json& args,
              const Facilities::Reply& reply);
};

// Every facility the page may call besides the commands.
constexpr Facility kFacilities[] = {
    {contract::kDialogAsk,
     [](std::function<QWidget*()>& dialog_parent, ColorScheme&, const json& args,
        const Facilities::Reply& reply) {
       ask(dialog_parent(), title_arg(args), text_arg(args, "message"),
           box_kind_from(text_arg(args, "kind"), BoxKind::kWarning),
           [reply](bool yes) { reply(yes ? std::string("true") : std::string("false")); });
     }},
    {contract::kDialogMessage,
     [](std::function<QWidget*()>& dialog_parent, ColorScheme&, const json& args,
        const Facilities::Reply& reply) {
       show_message(dialog_parent(), title_arg(args), text_arg(args, "message"),
                    box_kind_from(text_arg(args, "kind"), BoxKind::kInfo),
                    [reply] { reply(std::string("null")); });
     }},
    {contract::kNotificationNotify,
     [](std::function<QWidget*()>&, ColorScheme&, const json& args,
        const Facilities::Reply& reply) {
       notify(title_arg(args), text_arg(args, "body"));
       reply(std::string("null"));
     }},
    {contract::kAppearanceColorScheme,
     [](std::function<QWidget*()>&, ColorScheme& scheme, const json&,
        const Facilities::Reply& reply) { reply(json_string(scheme.current().toStdString())); }},
};

// Each facility of the contract has its entry here, in the contract's order.
static_assert(std::ranges::equal(kFacilities, contract::kFacilityNames, {}, &Facility::name),
              "kFacilities must list the facilities of contract/contract.json, in its order");

}  // namespace

ShellFacilities::ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme)
    : dialog_parent_(std::move(dialog_parent)), scheme_(scheme) {}

bool ShellFacilities::handle(std::string_view name, std::string_view args_json, Reply reply) {
  const auto* facility = std::ranges::find(kFacilities, name, &Facility::name);
  if (facility == std::end(kFacilities)) {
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
  facility->run(dialog_parent_, scheme_, args, reply);
  return true;
}

}  // namespace tidex_lib::shell
