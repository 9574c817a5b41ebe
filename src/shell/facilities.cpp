#include "shell/facilities.hpp"

#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "contract/shell.hpp"
#include "core/bridge.hpp"
#include "core/command_error.hpp"
#include "core/error_text.hpp"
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

QString qtext(const std::string& text) {
  return QString::fromStdString(text);
}

QString title_or_name(const std::string& title) {
  return title.empty() ? QString::fromUtf8(config::kProductName.data(), config::kProductName.size())
                       : qtext(title);
}

// What the facilities act on.
struct Context {
  std::function<QWidget*()>& dialog_parent;
  ColorScheme& scheme;
  PageJournal& journal;
  std::function<void()>& page_ready;
  ShellFacilities::AutoHooks& automatic;
  ShellFacilities::DesktopLookup& desktop;
  ShellFacilities::ShowRow& show_row;
};

// What a facility does once its arguments are decoded.
using Action = std::function<void(Context& context, const Facilities::Reply& reply)>;

// A box's title, message and kind, decoded by the contract's bounds. A
// missing title is the program's name; a missing message is empty.
struct BoxTexts {
  QString title;
  QString message;
  QString kind;
};
std::expected<BoxTexts, std::string> box_texts(std::string_view name, std::string_view args_json,
                                               std::span<const contract::Argument, 3> arguments) {
  const CallArguments args(name, args_json);
  auto title = args.text_or(arguments[0], "");
  if (!title) {
    return std::unexpected(std::move(title.error()));
  }
  auto message = args.text_or(arguments[1], "");
  if (!message) {
    return std::unexpected(std::move(message.error()));
  }
  auto kind = args.text_or(arguments[2], "");
  if (!kind) {
    return std::unexpected(std::move(kind.error()));
  }
  return BoxTexts{title_or_name(*title), qtext(*message), qtext(*kind)};
}

// One facility: its name, and the action its arguments ask for (or the
// failure of the first bad one, as a command's bad argument reads).
struct Facility {
  std::string_view name;
  std::expected<Action, std::string> (*prepare)(std::string_view args_json);
};

}  // namespace

std::string history_row_missing(std::uint64_t batch, std::uint64_t index) {
  return error_text(CommandError::bad_argument(
      contract::kFilesShow, "index",
      "no row " + std::to_string(index) + " in the history's record " + std::to_string(batch)));
}

namespace {

Action reply_null() {
  return [](Context&, const Facilities::Reply& reply) { reply(std::string("null")); };
}

// Every facility the page may call besides the commands.
constexpr Facility kFacilities[] = {
    {contract::kDialogAsk,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       auto texts = box_texts(contract::kDialogAsk, args_json, contract::kDialogAskArguments);
       if (!texts) {
         return std::unexpected(std::move(texts.error()));
       }
       return [texts = *texts](Context& context, const Facilities::Reply& reply) {
         ask(context.dialog_parent(), texts.title, texts.message,
             box_kind_from(texts.kind, BoxKind::kWarning),
             [reply](bool yes) { reply(yes ? std::string("true") : std::string("false")); });
       };
     }},
    {contract::kDialogMessage,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       auto texts =
           box_texts(contract::kDialogMessage, args_json, contract::kDialogMessageArguments);
       if (!texts) {
         return std::unexpected(std::move(texts.error()));
       }
       return [texts = *texts](Context& context, const Facilities::Reply& reply) {
         show_message(context.dialog_parent(), texts.title, texts.message,
                      box_kind_from(texts.kind, BoxKind::kInfo),
                      [reply] { reply(std::string("null")); });
       };
     }},
    {contract::kNotificationNotify,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       const CallArguments args(contract::kNotificationNotify, args_json);
       auto title = args.text_or(contract::kNotificationNotifyArguments[0], "");
       if (!title) {
         return std::unexpected(std::move(title.error()));
       }
       auto body = args.text_or(contract::kNotificationNotifyArguments[1], "");
       if (!body) {
         return std::unexpected(std::move(body.error()));
       }
       return [title = title_or_name(*title), body = qtext(*body)](Context&,
                                                                   const Facilities::Reply& reply) {
         notify(title, body);
         reply(std::string("null"));
       };
     }},
    {contract::kAppearanceColorScheme,
     [](std::string_view) -> std::expected<Action, std::string> {
       return [](Context& context, const Facilities::Reply& reply) {
         reply(json_string(context.scheme.current().toStdString()));
       };
     }},
    {contract::kPageJournal,
     [](std::string_view) -> std::expected<Action, std::string> {
       return
           [](Context& context, const Facilities::Reply& reply) { reply(context.journal.read()); };
     }},
    {contract::kPageRecord,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       // The journal decodes its record (page_journal.hpp).
       return [record = std::string(args_json)](Context& context, const Facilities::Reply& reply) {
         if (auto recorded = context.journal.record(record); !recorded) {
           reply(std::unexpected(std::move(recorded.error())));
           return;
         }
         reply(std::string("null"));
       };
     }},
    {contract::kPageReady,
     [](std::string_view) -> std::expected<Action, std::string> {
       return [](Context& context, const Facilities::Reply& reply) {
         // Answered first: the held events follow the answer.
         reply(std::string("null"));
         context.page_ready();
       };
     }},
    // The program's RunFacilities (command_worker.hpp) answers this in front
    // of these, for the commands' worker; without one nothing runs to stop.
    {contract::kRunStop,
     [](std::string_view) -> std::expected<Action, std::string> { return reply_null(); }},
    {contract::kAutoConfigure,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       const CallArguments args(contract::kAutoConfigure, args_json);
       auto enabled = args.boolean(contract::kAutoConfigureArguments[0]);
       if (!enabled) {
         return std::unexpected(std::move(enabled.error()));
       }
       // The settings decode as tidex-cli watch decodes them.
       auto settings = decode_organize_settings(platform::system_platform(),
                                                contract::kAutoConfigure, args_json);
       if (!settings) {
         return std::unexpected(std::move(settings.error()));
       }
       return [enabled = *enabled, settings = std::move(*settings)](
                  Context& context, const Facilities::Reply& reply) {
         if (context.automatic.configure) {
           context.automatic.configure(enabled, settings);
         }
         reply(std::string("null"));
       };
     }},
    {contract::kAutostartSet,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       const CallArguments args(contract::kAutostartSet, args_json);
       auto enabled = args.boolean(contract::kAutostartSetArguments[0]);
       if (!enabled) {
         return std::unexpected(std::move(enabled.error()));
       }
       return [enabled = *enabled](Context& context, const Facilities::Reply& reply) {
         if (context.automatic.start_at_login) {
           if (auto set = context.automatic.start_at_login(enabled); !set) {
             reply(std::unexpected(std::move(set.error())));
             return;
           }
         }
         reply(std::string("null"));
       };
     }},
    {contract::kAutostartGet,
     [](std::string_view) -> std::expected<Action, std::string> {
       return [](Context& context, const Facilities::Reply& reply) {
         const bool on = context.automatic.starts_at_login && context.automatic.starts_at_login();
         reply(std::string(on ? "true" : "false"));
       };
     }},
    {contract::kFilesShow,
     [](std::string_view args_json) -> std::expected<Action, std::string> {
       const CallArguments args(contract::kFilesShow, args_json);
       auto batch = args.count(contract::kFilesShowArguments[0]);
       if (!batch) {
         return std::unexpected(std::move(batch.error()));
       }
       auto index = args.count(contract::kFilesShowArguments[1]);
       if (!index) {
         return std::unexpected(std::move(index.error()));
       }
       return [batch = *batch, index = *index](Context& context, const Facilities::Reply& reply) {
         if (!context.show_row) {
           reply(std::unexpected(history_row_missing(batch, index)));
           return;
         }
         context.show_row(batch, index, reply);
       };
     }},
    {contract::kChooserPath,
     [](std::string_view) -> std::expected<Action, std::string> {
       return [](Context& context, const Facilities::Reply& reply) {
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
       };
     }},
};

// Each facility of the contract has its entry here, in the contract's order.
static_assert(std::ranges::equal(kFacilities, contract::kFacilityNames, {}, &Facility::name),
              "kFacilities must list the facilities of contract/contract.json, in its order");

// The modal dialogs: one is open at a time.
bool is_box(std::string_view name) {
  return name == contract::kDialogAsk || name == contract::kDialogMessage ||
         name == contract::kChooserPath;
}

}  // namespace

struct ShellFacilities::WaitingBox {
  Action action;
  Reply reply;
};

ShellFacilities::ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme,
                                 PageJournal& journal, std::function<void()> page_ready,
                                 AutoHooks automatic, DesktopLookup desktop, ShowRow show_row)
    : dialog_parent_(std::move(dialog_parent)),
      scheme_(scheme),
      journal_(journal),
      page_ready_(std::move(page_ready)),
      automatic_(std::move(automatic)),
      desktop_(std::move(desktop)),
      show_row_(std::move(show_row)) {}

ShellFacilities::~ShellFacilities() = default;

bool ShellFacilities::handle(std::string_view name, std::string_view args_json, Reply reply) {
  const auto* facility = std::ranges::find(kFacilities, name, &Facility::name);
  if (facility == std::end(kFacilities)) {
    return false;
  }
  auto action = facility->prepare(args_json.empty() ? std::string_view("{}") : args_json);
  if (!action) {
    reply(std::unexpected(std::move(action.error())));
    return true;
  }
  if (!is_box(name)) {
    Context context{dialog_parent_, scheme_,  journal_, page_ready_,
                    automatic_,     desktop_, show_row_};
    (*action)(context, reply);
    return true;
  }
  auto box = std::make_unique<WaitingBox>(WaitingBox{std::move(*action), std::move(reply)});
  if (!box_open_) {
    open_box(std::move(box));
  } else if (waiting_.size() < kMaxWaitingBoxes) {
    waiting_.push_back(std::move(box));
  } else {
    // Refused as a call the program cannot take now, in the bridge's words.
    box->reply(std::unexpected(error_text(CommandError::bad_argument(
        name, "", "a box is open and " + std::to_string(kMaxWaitingBoxes) + " more are waiting"))));
  }
  return true;
}

void ShellFacilities::open_box(std::unique_ptr<WaitingBox> box) {
  box_open_ = true;
  std::weak_ptr<bool> alive = alive_;
  Context context{dialog_parent_, scheme_, journal_, page_ready_, automatic_, desktop_, show_row_};
  box->action(context, [this, alive, reply = std::move(box->reply)](CallResult result) {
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
