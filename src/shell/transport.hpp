#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge.hpp"

// The way between the page and the program. The page sees one object on the
// web channel, published as "tidex" (channel_object()): it calls
// invoke(id, name, argsJson); every call is answered exactly once by
// reply(id, ok, json), where json is the result's JSON text or, for a
// failure, the error text as a JSON string. A result longer than
// kReplyPartLength comes in parts: replyPart(id, part) for each but the last,
// which reply carries; the page joins them in order. The program tells the
// page things through the signal the page knows as event(name, payloadJson).
namespace tidex_lib::shell {

// The shell's own facilities (dialogs, notifications, colour scheme).
class Facilities {
 public:
  using Reply = std::function<void(CallResult)>;
  virtual ~Facilities() = default;
  // When `name` is one of the facilities, handles the call, calls `reply`
  // exactly once (now or later) and returns true; otherwise returns false and
  // leaves `reply` alone.
  virtual bool handle(std::string_view name, std::string_view args_json, Reply reply) = 0;
};

// True for event names made only of letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

class Transport : public QObject {
  Q_OBJECT

 public:
  // The longest part of a result sent in one message, in UTF-16 code units.
  // The page's engine takes each message in a task of its own, and a 9 MB
  // message held it for about 100 ms; a part of this length takes a few.
  static constexpr qsizetype kReplyPartLength = 256 * 1024;

  // The URL the page shows right now (the access rule looks at it).
  using UrlSource = std::function<QUrl()>;
  // The program's commands: runs the call `name` with `args_json` and hands
  // its outcome to `done`, now or later (nothing for a name that is not one
  // of them). Outcomes arrive in the order of the calls.
  using Done = std::function<void(std::optional<CallResult>)>;
  using Commands = std::function<void(std::string name, std::string args_json, Done done)>;

  Transport(UrlSource current_url, Facilities& facilities, Commands commands,
            QObject* parent = nullptr);

  // The object to publish on the web channel as "tidex", owned by the
  // transport. It has the page's names: the method invoke, which calls
  // invoke() below, and the signals replyPart, reply and event, which repeat
  // reply_part, reply and page_event.
  QObject* channel_object() const { return channel_object_; }

  // One call from the page. Checked in this order: the access rule, the
  // shell's facilities, the commands, else "Command {name} not found". The
  // reply may come after this returns (a command runs on the worker, a
  // dialog waits for the user).
  void invoke(double id, const QString& name, const QString& argsJson);

  // Sends an event to the page; a name with characters outside the allowed
  // set is dropped silently.
  void emit_event(std::string_view name, std::string_view payload_json);

  // The calls taken by invoke() and not yet answered (a command running, a
  // dialog waiting for the user).
  int unanswered() const { return unanswered_; }

 signals:
  // A leading part of the answer to the call `id` (see kReplyPartLength):
  // never the middle of a surrogate pair.
  void reply_part(double id, const QString& part);
  // The answer to the call `id`, or its last part.
  void reply(double id, bool ok, const QString& json);
  // An event for the page (the page's "event").
  void page_event(const QString& name, const QString& payloadJson);
  // A call was taken or answered: unanswered() changed.
  void unanswered_changed(int unanswered);

 private:
  void answer(double id, const CallResult& result);

  UrlSource current_url_;
  Facilities& facilities_;
  Commands commands_;
  QObject* channel_object_;  // a child of this transport
  int unanswered_ = 0;
};

}  // namespace tidex_lib::shell
