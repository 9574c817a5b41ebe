#include "shell/transport.hpp"

#include <QPointer>

#include "shell/access.hpp"

namespace tidex_lib::shell {

namespace {

// The transport as the page sees it on the web channel, which takes the
// names of methods and signals from the meta-object: the page's names,
// whatever the transport's own are. The signal `event` overloads
// QObject::event, which stays visible; only the channel uses the signal.
class ChannelObject : public QObject {
  Q_OBJECT

 public:
  explicit ChannelObject(Transport& transport) : QObject(&transport), transport_(transport) {
    connect(&transport, &Transport::reply_part, this, &ChannelObject::replyPart);
    connect(&transport, &Transport::reply, this, &ChannelObject::reply);
    connect(&transport, &Transport::page_event, this,
            qOverload<const QString&, const QString&>(&ChannelObject::event));
  }

  Q_INVOKABLE void invoke(double id, const QString& name, const QString& argsJson) {
    transport_.invoke(id, name, argsJson);
  }

  using QObject::event;

 signals:
  void replyPart(double id, const QString& part);
  void reply(double id, bool ok, const QString& json);
  void event(const QString& name, const QString& payloadJson);

 private:
  Transport& transport_;
};

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  for (unsigned char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

Transport::Transport(UrlSource current_url, Facilities& facilities, Commands commands,
                     QObject* parent)
    : QObject(parent),
      current_url_(std::move(current_url)),
      facilities_(facilities),
      commands_(std::move(commands)),
      channel_object_(new ChannelObject(*this)) {}

void Transport::invoke(double id, const QString& name, const QString& argsJson) {
  ++unanswered_;
  emit unanswered_changed(unanswered_);
  if (!is_own_origin(current_url_())) {
    answer(id, std::unexpected(not_allowed_text(name).toStdString()));
    return;
  }
  const std::string command = name.toStdString();
  // Refused before the text is copied or parsed: UTF-8 takes at least one
  // byte per UTF-16 unit, so more units than the cap are too many bytes.
  if (argsJson.size() > static_cast<qsizetype>(kMaxArgumentsBytes)) {
    answer(id, std::unexpected(arguments_too_long(command)));
    return;
  }
  std::string args = argsJson.toStdString();
  if (args.size() > kMaxArgumentsBytes) {
    answer(id, std::unexpected(arguments_too_long(command)));
    return;
  }
  // A facility may answer after this call has returned (a dialog waits for
  // the user); the transport may be gone by then, at quit.
  QPointer<Transport> self(this);
  const bool handled = facilities_.handle(command, args, [self, id](CallResult result) {
    if (self) {
      self->answer(id, result);
    }
  });
  if (handled) {
    return;
  }
  commands_(command, std::move(args), [self, id, command](std::optional<CallResult> result) {
    if (self) {
      self->answer(id, result ? *result : CallResult(std::unexpected(command_not_found(command))));
    }
  });
}

void Transport::emit_event(std::string_view name, std::string_view payload_json) {
  if (!is_valid_event_name(name)) {
    return;
  }
  emit page_event(QString::fromUtf8(name.data(), std::ssize(name)),
                  QString::fromUtf8(payload_json.data(), std::ssize(payload_json)));
}

void Transport::answer(double id, const CallResult& result) {
  if (result) {
    const QString json = QString::fromStdString(*result);
    qsizetype at = 0;
    while (json.size() - at > kReplyPartLength) {
      qsizetype length = kReplyPartLength;
      if (json.at(at + length - 1).isHighSurrogate()) {
        --length;
      }
      emit reply_part(id, json.mid(at, length));
      at += length;
    }
    emit reply(id, true, at == 0 ? json : json.mid(at));
  } else {
    emit reply(id, false, QString::fromStdString(json_string(result.error())));
  }
  --unanswered_;
  emit unanswered_changed(unanswered_);
}

}  // namespace tidex_lib::shell

#include "transport.moc"
