#include "shell/facilities.hpp"

#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "contract/shell.hpp"
#include "core/bridge.hpp"
#include "core/json_input.hpp"
#include "platform/names.hpp"
#include "platform/platform.hpp"
#include "shell/color_scheme.hpp"
#include "shell/config.hpp"
#include "shell/dialogs.hpp"
#include "shell/notifications.hpp"
#include "shell/page_journal.hpp"
#include "shell/path_chooser.hpp"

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

// What the facilities act on.
struct Context {
  std::function<QWidget*()>& dialog_parent;
  ColorScheme& scheme;
  PageJournal& journal;
  std::function<void()>& page_ready;
  ShellFacilities::AutoHooks& automatic;
  ShellFacilities::DesktopLookup& desktop;
};

void reply_invalid(const Facilities::Reply& reply, std::string_view name, std::string_view why) {
  reply(
      std::unexpected("invalid args for command `" + std::string(name) + "`: " + std::string(why)));
}

// The boolean under `enabled`, or nothing when it is missing or no boolean.
std::optional<bool> enabled_arg(const json& args) {
  if (auto it = args.find("enabled"); it != args.end() && it->is_boolean()) {
    return it->get<bool>();
  }
  return std::nullopt;
}

// One facility: its name and what it does with its arguments and reply.
struct Facility {
  std::string_view name;
  void (*run)(Context& context, const json& args, const Facilities::Reply& reply);
};

// Every facility the page may call besides the commands.
constexpr Facility kFacilities[] = {
    {contract::kDialogAsk,
     [](Context& context, const json& args, const Facilities::Reply& reply) {
       ask(context.dialog_parent(), title_arg(args), text_arg(args, "message"),
           box_kind_from(text_arg(args, "kind"), BoxKind::kWarning),
           [reply](bool yes) { reply(yes ? std::string("true") : std::string("false")); });
     }},
    {contract::kDialogMessage,
     [](Context& context, const json& args, const Facilities::Reply& reply) {
       show_message(context.dialog_parent(), title_arg(args), text_arg(args, "message"),
                    box_kind_from(text_arg(args, "kind"), BoxKind::kInfo),
                    [reply] { reply(std::string("null")); });
     }},
    {contract::kNotificationNotify,
     [](Context&, const json& args, const Facilities::Reply& reply) {
       notify(title_arg(args), text_arg(args, "body"));
       reply(std::string("null"));
     }},
    {contract::kAppearanceColorScheme,
     [](Context& context, const json&, const Facilities::Reply& reply) {
       reply(json_string(context.scheme.current().toStdString()));
     }},
    {contract::kPageJournal, [](Context& context, const json&,
                                const Facilities::Reply& reply) { reply(context.journal.read()); }},
    {contract::kPageRecord,
     [](Context& context, const json& args, const Facilities::Reply& reply) {
       if (auto recorded = context.journal.record(args); !recorded) {
         reply(std::unexpected("invalid args for command `page:record`: " + recorded.error()));
         return;
       }
       reply(std::string("null"));
     }},
    {contract::kPageReady,
     [](Context& context, const json&, const Facilities::Reply& reply) {
       // Answered first: the held events follow the answer.
       reply(std::string("null"));
       context.page_ready();
     }},
    // The program's RunFacilities (command_worker.hpp) answers this in front
    // of these, for the commands' worker; without one nothing runs to stop.
    {contract::kRunStop,
     [](Context&, const json&, const Facilities::Reply& reply) { reply(std::string("null")); }},
    {contract::kAutoConfigure,
     [](Context& context, const json& args, const Facilities::Reply& reply) {
       const std::optional<bool> enabled = enabled_arg(args);
       if (!enabled) {
         reply_invalid(reply, contract::kAutoConfigure, "`enabled` must be true or false");
         return;
       }
       // The settings decode as tidex-cli watch decodes them.
       auto settings = decode_organize_settings(platform::system_platform(),
                                                contract::kAutoConfigure, args.dump());
       if (!settings) {
         reply(std::unexpected(std::move(settings.error())));
         return;
       }
       if (context.automatic.configure) {
         context.automatic.configure(*enabled, std::move(*settings));
       }
       reply(std::string("null"));
     }},
    {contract::kAutostartSet,
     [](Context& context, const json& args, const Facilities::Reply& reply) {
       const std::optional<bool> enabled = enabled_arg(args);
       if (!enabled) {
         reply_invalid(reply, contract::kAutostartSet, "`enabled` must be true or false");
         return;
       }
       if (context.automatic.start_at_login) {
         if (auto set = context.automatic.start_at_login(*enabled); !set) {
           reply(std::unexpected(std::move(set.error())));
           return;
         }
       }
       reply(std::string("null"));
     }},
    {contract::kAutostartGet,
     [](Context& context, const json& /*args*/, const Facilities::Reply& reply) {
       const bool on = context.automatic.starts_at_login && context.automatic.starts_at_login();
       reply(std::string(on ? "true" : "false"));
     }},
    {contract::kChooserPath,
     [](Context& context, const json&, const Facilities::Reply& reply) {
       const std::optional<std::filesystem::path> desktop =
           context.desktop ? context.desktop() : std::nullopt;
       const std::string desktop_text = desktop ? commands::path_text(*desktop) : std::string();
       choose_path(
           context.dialog_parent(),
           desktop ? QFile::decodeName(desktop->native().c_str()) : QString(),
           [reply, desktop_text](std::optional<QString> chosen) {
             if (!chosen) {
               reply(std::string("null"));
               return;
             }
             // The path as the commands compare it: text made from its bytes.
             const std::filesystem::path native(QFile::encodeName(*chosen).toStdString());
             const json out = {{"path", commands::path_text(native)}, {"desktop", desktop_text}};
             reply(out.dump(-1, ' ', false, json::error_handler_t::replace));
           });
     }},
};

// Each facility of the contract has its entry here, in the contract's order.
static_assert(std::ranges::equal(kFacilities, contract::kFacilityNames, {}, &Facility::name),
              "kFacilities must list the facilities of contract/contract.json, in its order");

// The longest text each facility's keys may hold, in UTF-16 units.
struct TextCap {
  std::string_view facility;
  const char* key;
  int max_length;
};
constexpr TextCap kTextCaps[] = {
    {contract::kDialogAsk, "title", ShellFacilities::kMaxTitleLength},
    {contract::kDialogAsk, "message", ShellFacilities::kMaxMessageLength},
    {contract::kDialogMessage, "title", ShellFacilities::kMaxTitleLength},
    {contract::kDialogMessage, "message", ShellFacilities::kMaxMessageLength},
    {contract::kNotificationNotify, "title", ShellFacilities::kMaxTitleLength},
    {contract::kNotificationNotify, "body", ShellFacilities::kMaxBodyLength},
};

// The error for the first text of `args` past its cap, if any.
std::optional<std::string> oversized_text(std::string_view name, const json& args) {
  for (const TextCap& cap : kTextCaps) {
    if (cap.facility != name) {
      continue;
    }
    const auto it = args.find(cap.key);
    if (it == args.end() || !it->is_string()) {
      continue;
    }
    const std::string& text = it->get_ref<const std::string&>();
    // UTF-8 takes at least one byte per unit: most texts need no count.
    if (std::ssize(text) > cap.max_length && QString::fromStdString(text).size() > cap.max_length) {
      return "invalid args `" + std::string(cap.key) + "` for command `" + std::string(name) +
             "`: longer than " + std::to_string(cap.max_length) + " characters";
    }
  }
  return std::nullopt;
}

// The modal dialogs: one is open at a time.
bool is_box(std::string_view name) {
  return name == contract::kDialogAsk || name == contract::kDialogMessage ||
         name == contract::kChooserPath;
}

}  // namespace

struct ShellFacilities::WaitingBox {
  const Facility* facility;
  json args;
  Reply reply;
};

ShellFacilities::ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme,
                                 PageJournal& journal, std::function<void()> page_ready,
                                 AutoHooks automatic, DesktopLookup desktop)
    : dialog_parent_(std::move(dialog_parent)),
      scheme_(scheme),
      journal_(journal),
      page_ready_(std::move(page_ready)),
      automatic_(std::move(automatic)),
      desktop_(std::move(desktop)) {}

ShellFacilities::~ShellFacilities() = default;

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
  if (auto oversized = oversized_text(name, args)) {
    reply(std::unexpected(std::move(*oversized)));
    return true;
  }
  if (!is_box(name)) {
    Context context{dialog_parent_, scheme_, journal_, page_ready_, automatic_, desktop_};
    facility->run(context, args, reply);
    return true;
  }
  auto box = std::make_unique<WaitingBox>(WaitingBox{facility, args, std::move(reply)});
  if (!box_open_) {
    open_box(std::move(box));
  } else if (waiting_.size() < kMaxWaitingBoxes) {
    waiting_.push_back(std::move(box));
  } else {
    box->reply(std::unexpected("invalid args for command `" + std::string(name) +
                               "`: a box is open and " + std::to_string(kMaxWaitingBoxes) +
                               " more are waiting"));
  }
  return true;
}

void ShellFacilities::open_box(std::unique_ptr<WaitingBox> box) {
  box_open_ = true;
  std::weak_ptr<bool> alive = alive_;
  Context context{dialog_parent_, scheme_, journal_, page_ready_, automatic_, desktop_};
  box->facility->run(context, box->args,
                     [this, alive, reply = std::move(box->reply)](CallResult result) {
                       reply(std::move(result));
                       if (alive.expired()) {
                         return;  // the facilities went first, at quit
                       }
                       box_open_ = false;
                       if (!waiting_.empty()) {
                         auto next = std::move(waiting_.front());
                         waiting_.pop_front();
                         open_box(std::move(next));
                       }
                     });
}

}  // namespace tidex_lib::shell
