/*
 * Tests how calls from a web page pass through a Transport and come back as reply signals, and how
 * named events reach the page. A call must pass the page check and the argument size cap, is then
 * offered to the facilities, and goes to the command runner only if they decline it. The fake
 * runner answers at once, while the fake facility holds its callback until the test calls it, so a
 * test chooses when an answer arrives. One test swaps the fake runner for a worker and the core's
 * dispatch, and another talks to the transport through a real QWebChannel. The last test covers
 * color scheme detection and uses no transport.
 */
#include "shell/transport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QSignalSpy>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>
#include <algorithm>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"
#include "shell/color_scheme.hpp"
#include "shell/command_worker.hpp"
#include "shell/facilities.hpp"
#include "shell/linux/portal_scheme.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::CallResult;
using tidex_lib::shell::Facilities;
using tidex_lib::shell::Transport;

// Facilities that record what they are asked and answer "shell:echo" only,
// keeping the reply for the test to give later.
class RecordingFacilities : public Facilities {
 public:
  // Reply here is the callback type inherited from Facilities, not the struct declared further
  // down. The request is logged before its name is checked, so `asked` also shows the calls this
  // fake declines.
  bool handle(std::string_view name, std::string_view args, Reply reply) override {
    asked.push_back(std::string(name) + " " + std::string(args));
    if (name != "shell:echo") {
      // The callback was taken by value and dies here uncalled, so the answer to a declined call
      // has to come from the command runner.
      return false;
    }
    // The call stays unanswered until a test invokes the stored callback, which it may do in any
    // order.
    pending.push_back(std::move(reply));
    return true;
  }
  std::vector<std::string> asked;
  std::vector<Reply> pending;
};

// One reply signal, unpacked: the id given to invoke, the success flag, and the result or error as
// JSON text. An error is a JSON string, so tests read it through parse, while a result is compared
// as raw text.
struct Reply {
  double id;
  bool ok;
  QString json;
};

// Copies what the spy has recorded so far, in order of emission. Replies that arrive later are not
// in the returned vector, so call this once the expected answers have been given.
std::vector<Reply> replies_of(const QSignalSpy& spy) {
  std::vector<Reply> out;
  for (const auto& args : spy) {
    out.push_back({args[0].toDouble(), args[1].toBool(), args[2].toString()});
  }
  return out;
}

// The value a JSON text holds (wrapped in an array so that any value parses).
QJsonValue parse(const QString& json) {
  QJsonParseError error;
  const auto doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8(), &error);
  // A failed expectation does not end the test. The array is then empty and at(0) gives an
  // undefined value instead of crashing.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
  return doc.array().at(0);
}

// The transport's callbacks point back into this fixture, so a test steers it by changing `url` or
// `failure`, even after make(), and reads what ran from `commands` and `facilities.asked`.
class TransportTest : public testing::Test {
 protected:
  // The Transport is constructed directly in the caller's variable. Its callbacks capture `this`,
  // so it must not be used after the fixture is gone.
  Transport make() {
    return Transport([this] { return url; }, facilities,
                     [this](std::string name, std::string args, Transport::Done done) {
                       commands.push_back(name + " " + args);
                       // An empty optional says that no command has this name, which the transport
                       // reports as "not found". An unexpected value is a command that exists and
                       // failed.
                       std::optional<CallResult> result;
                       if (name == "organize_files") {
                         result = CallResult(std::string("3"));
                       } else if (name == "undo_last_operation") {
                         result = CallResult(std::unexpected(failure));
                       }
                       // Runs before the runner returns, so a command's reply is already in the
                       // spy when invoke comes back and the tests need no event loop.
                       done(std::move(result));
                     });
  }

  QUrl url{QStringLiteral("tidex://localhost/index.html")};
  RecordingFacilities facilities;
  std::vector<std::string> commands;
  std::string failure = "元に戻す操作がありません";
};

TEST_F(TransportTest, ForeignPagesAreRefusedBeforeAnythingRuns) {
  // The second address has the scheme and path of the accepted page and differs only in its host,
  // so a check of the scheme alone would let it through.
  const char* foreign[] = {"https://example.com/", "tidex://other/index.html", "about:blank",
                           "file:///tmp/x.html"};
  for (const char* page : foreign) {
    url = QUrl(QString::fromUtf8(page));
    auto transport = make();
    QSignalSpy spy(&transport, &Transport::reply);
    transport.invoke(1, "organize_files", R"({"prefix":"◇","excluded":[]})");
    transport.invoke(2, "shell:echo", "{}");
    const auto replies = replies_of(spy);
    // A refused call still gets its own reply, so the page is not left waiting for an answer.
    ASSERT_EQ(replies.size(), 2u) << page;
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(parse(replies[0].json).toString(), "Command organize_files not allowed by ACL");
    EXPECT_EQ(parse(replies[1].json).toString(), "Command shell:echo not allowed by ACL");
  }
  // Neither list is cleared inside the loop, so these two checks cover all the pages tried.
  EXPECT_TRUE(facilities.asked.empty());
  EXPECT_TRUE(commands.empty());
}

// Four calls take the four possible ways: a command that succeeds, one that fails, a name nobody
// knows, and a facility.
TEST_F(TransportTest, OrderIsFacilitiesThenCommandsThenNotFound) {
  auto transport = make();
  QSignalSpy spy(&transport, &Transport::reply);
  transport.invoke(10, "organize_files", R"({"prefix":"◇"})");
  transport.invoke(11, "undo_last_operation", "{}");
  // The capital O makes this an unknown name, because names are compared with case.
  transport.invoke(12, "Organize_files", "{}");
  transport.invoke(13, "shell:echo", R"({"a":1})");
  EXPECT_EQ(facilities.asked,
            (std::vector<std::string>{R"(organize_files {"prefix":"◇"})", "undo_last_operation {}",
                                      "Organize_files {}", R"(shell:echo {"a":1})"}));
  // The runner sees only the three calls the facilities declined; shell:echo was taken and must
  // not run twice.
  EXPECT_EQ(commands, (std::vector<std::string>{R"(organize_files {"prefix":"◇"})",
                                                "undo_last_operation {}", "Organize_files {}"}));
  ASSERT_EQ(facilities.pending.size(), 1u);
  facilities.pending[0](CallResult(std::string("true")));  // the facility answers later

  const auto replies = replies_of(spy);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].id, 10);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].json, "3");
  EXPECT_EQ(replies[1].id, 11);
  EXPECT_FALSE(replies[1].ok);
  EXPECT_EQ(parse(replies[1].json).toString().toStdString(), failure);
  EXPECT_EQ(replies[2].id, 12);
  EXPECT_EQ(parse(replies[2].json).toString(), "Command Organize_files not found");
  EXPECT_EQ(replies[3].id, 13);
  EXPECT_TRUE(replies[3].ok);
  EXPECT_EQ(replies[3].json, "true");
}

// A long result comes in parts, each at most kReplyPartLength long and none
// ending inside a surrogate pair; joined in order they are the result. A
// result of at most that length is one reply.
TEST_F(TransportTest, LongResultsComeInPartsThatJoinToTheResult) {
  // The part length counts UTF-16 units while std::string sizes count bytes. The two agree for the
  // ASCII results below, but not for those containing `face`.
  constexpr auto kPart = static_cast<std::size_t>(Transport::kReplyPartLength);
  const std::string face = "\xf0\x9f\x98\x80";  // one character, two UTF-16 code units
  struct Case {
    const char* name;
    std::string result;
    // Expected number of reply_part signals, not counting the final reply, which carries the rest.
    // -1 asks only for two or more.
    int parts;
  };
  // In the pair case the first cut would fall after half of the pair, so the first part stops at
  // kPart - 1 units. The second holds the pair and kPart - 2 of the d's, and the last two d's
  // travel in the reply, which makes two parts.
  const Case cases[] = {
      {"short", "[1,2,3]", 0},
      {"exactly one part", std::string(kPart, 'a'), 0},
      {"one more than a part", std::string(kPart + 1, 'b'), 1},
      {"a pair across the first cut", std::string(kPart - 1, 'c') + face + std::string(kPart, 'd'),
       2},
      {"pairs everywhere",
       [&] {
         std::string text;
         // Each round adds 5 bytes but only 3 UTF-16 units, so 6 * kPart bytes come to about 3.6 *
         // kPart units, enough for several cuts.
         while (text.size() < 6 * kPart) {
           text += face + "x";
         }
         return text;
       }(),
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = make();
    QSignalSpy parts(&transport, &Transport::reply_part);
    QSignalSpy spy(&transport, &Transport::reply);
    transport.invoke(7, "shell:echo", "{}");
    ASSERT_EQ(facilities.pending.size(), 1u);
    facilities.pending[0](CallResult(c.result));
    // All cases share the fixture, so without this the size check above would fail in the next
    // round.
    facilities.pending.clear();
    if (c.parts >= 0) {
      EXPECT_EQ(parts.size(), c.parts);
    } else {
      EXPECT_GE(parts.size(), 2);
    }
    QString joined;
    for (const auto& args : parts) {
      EXPECT_EQ(args[0].toDouble(), 7);
      const QString part = args[1].toString();
      EXPECT_LE(part.size(), Transport::kReplyPartLength);
      // A cut moves back by at most one unit, just enough to keep a pair whole, so no part is
      // shorter than this.
      EXPECT_GE(part.size(), Transport::kReplyPartLength - 1);
      EXPECT_FALSE(part.back().isHighSurrogate());
      joined += part;
    }
    const auto replies = replies_of(spy);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 7);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_LE(replies[0].json.size(), Transport::kReplyPartLength);
    // The reply holds the tail of the text, so it has to be appended after the parts.
    joined += replies[0].json;
    EXPECT_EQ(joined.toStdString(), c.result);
  }
}

// An argument text past the cap reaches neither the facilities nor the
// commands, whether its UTF-16 units or only its UTF-8 bytes pass it; one at
// the cap goes on.
TEST_F(TransportTest, ArgumentsPastTheCapAreRefusedBeforeAnythingSeesThem) {
  // The cap is in UTF-8 bytes, whereas QString sizes are in UTF-16 units; the cases below depend
  // on that difference.
  const auto cap = static_cast<qsizetype>(tidex_lib::kMaxArgumentsBytes);
  struct Case {
    const char* what;
    QString name;
    QString args;
    bool refused;
  };
  const QString exclusions = R"({"prefix":"◇","excluded":[")";
  // Builds an argument object of exactly `units` UTF-16 units, where 3 is the length of the
  // closing `"]}`. `units` must be at least exclusions.size() + 3, or the fill count turns
  // negative.
  const auto padded = [&](qsizetype units, QChar unit) {
    return exclusions + QString(units - exclusions.size() - 3, unit) + R"("]})";
  };
  // "◇" is 3 bytes of UTF-8 and one unit of UTF-16.
  const qsizetype prefix_bytes = exclusions.toUtf8().size() - exclusions.size();
  // The prefix costs 3 - 1 = 2 extra bytes. With ASCII fill, cap + 1 - 2 units therefore encode to
  // cap + 1 bytes, one too many, and cap - 2 units to exactly the cap. U+20AC takes 3 bytes, so
  // cap / 2 units of it come to about one and a half times the cap.
  const std::vector<Case> cases = {
      {"17 MiB of units", "organize_files", padded(cap + (1 << 20), u'x'), true},
      {"one unit past the cap", "organize_files", padded(cap + 1 - prefix_bytes, u'x'), true},
      {"within the cap in units, past it in bytes", "organize_files",
       padded(cap / 2, QChar(0x20AC)), true},
      {"a facility's", "shell:echo", QString(cap + 1, u' '), true},
      {"at the cap", "organize_files", padded(cap - prefix_bytes, u'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    facilities.asked.clear();
    commands.clear();
    auto transport = make();
    QSignalSpy spy(&transport, &Transport::reply);
    transport.invoke(7, c.name, c.args);
    const auto replies = replies_of(spy);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 7);
    if (c.refused) {
      // The number in the message is the cap written out, so a change of kMaxArgumentsBytes has to
      // be made in this text too.
      EXPECT_FALSE(replies[0].ok);
      EXPECT_EQ(parse(replies[0].json).toString(),
                "invalid args for command `" + c.name + "`: longer than 16777216 bytes");
      EXPECT_TRUE(facilities.asked.empty());
      EXPECT_TRUE(commands.empty());
    } else {
      EXPECT_TRUE(replies[0].ok);
      EXPECT_EQ(commands.size(), 1u);
    }
  }
}

// Uses undo_last_operation because the fake runner fails it with whatever `failure` holds at the
// time of the call.
TEST_F(TransportTest, ErrorTextsTravelAsValidJsonStrings) {
  const std::string texts[] = {
      "File exists (os error 17)",
      "quote \" backslash \\ newline \n tab \t",
      "control \x01 and ◇PDF/日本語",
      "not UTF-8: \xff\xfe name",
  };
  for (const auto& text : texts) {
    failure = text;
    auto transport = make();
    QSignalSpy spy(&transport, &Transport::reply);
    transport.invoke(1, "undo_last_operation", "{}");
    ASSERT_EQ(spy.size(), 1);
    const QJsonValue value = parse(spy[0][2].toString());
    ASSERT_TRUE(value.isString()) << text;
    // Bytes that are not UTF-8 cannot come back unchanged. The reply must still be valid JSON,
    // with U+FFFD in their place.
    if (text.find('\xff') == std::string::npos) {
      EXPECT_EQ(value.toString().toStdString(), text);
    } else {
      EXPECT_TRUE(value.toString().contains(QChar(0xFFFD)));
    }
  }
}

TEST_F(TransportTest, CountsTheCallsNotYetAnswered) {
  auto transport = make();
  QSignalSpy changes(&transport, &Transport::unanswered_changed);
  transport.invoke(1, "shell:echo", "{}");  // waits for the facility
  transport.invoke(2, "shell:echo", "{}");
  EXPECT_EQ(transport.unanswered(), 2);
  transport.invoke(3, "organize_files", "{}");  // answered at once
  transport.invoke(4, "no_such_call", "{}");
  EXPECT_EQ(transport.unanswered(), 2);
  // The later call is answered first, since the count must not depend on answers coming in the
  // order of the calls.
  facilities.pending[1](CallResult(std::string("null")));
  EXPECT_EQ(transport.unanswered(), 1);
  facilities.pending[0](CallResult(std::unexpected(std::string("closed"))));
  EXPECT_EQ(transport.unanswered(), 0);
  EXPECT_EQ(changes.size(), 8);  // each call taken and each answered

  // The address is asked for again at each call, so this changes the page under an existing
  // transport.
  url = QUrl(QStringLiteral("https://example.com/"));
  transport.invoke(5, "shell:echo", "{}");  // refused: answered too
  EXPECT_EQ(transport.unanswered(), 0);
}

// The facility's callback outlives the transport that made it, so it has to notice that the
// transport is gone rather than emit through it.
TEST_F(TransportTest, LateFacilityAnswerAfterTheTransportIsGone) {
  {
    auto transport = make();
    transport.invoke(1, "shell:echo", "{}");
  }
  ASSERT_EQ(facilities.pending.size(), 1u);
  facilities.pending[0](CallResult(std::string("null")));  // must not crash
}

// The names that pass use ASCII letters, digits and the signs `-`, `:`, `/` and `_`. A space,
// Japanese text or an empty name drops the event without a signal, and the payload of an accepted
// event arrives unchanged.
TEST_F(TransportTest, EventsWithInvalidNamesAreDropped) {
  auto transport = make();
  QSignalSpy spy(&transport, &Transport::page_event);
  transport.emit_event("tray-action-today", "null");
  transport.emit_event("appearance:color-scheme-changed", "\"dark\"");
  transport.emit_event("a/b_C9", "1");
  transport.emit_event("bad name", "null");
  transport.emit_event("tray-action-今日", "null");
  transport.emit_event("", "null");
  ASSERT_EQ(spy.size(), 3);
  EXPECT_EQ(spy[0][0].toString(), "tray-action-today");
  EXPECT_EQ(spy[0][1].toString(), "null");
  EXPECT_EQ(spy[1][1].toString(), "\"dark\"");
  EXPECT_EQ(spy[2][0].toString(), "a/b_C9");
}

// The page's end of the web channel, speaking the protocol of Qt's
// qwebchannel.js: what the page sends, and what it receives.
class PageEnd : public QWebChannelAbstractTransport {
 public:
  void sendMessage(const QJsonObject& message) override { received.push_back(message); }
  // Emitting messageReceived is how a web channel transport hands the channel a message from its
  // client; `this` tells the channel where to send the response.
  void send(const QJsonObject& message) { emit messageReceived(message, this); }
  std::vector<QJsonObject> received;
};

// The index under which the channel published `name` in `list`, or -1.
int published_index(const QJsonArray& list, const QString& name) {
  // Each entry is a [name, index] pair. Messages address methods and signals by index, so a client
  // has to look the name up first.
  for (const auto& entry : list) {
    if (entry.toArray().at(0).toString() == name) {
      return entry.toArray().at(1).toInt();
    }
  }
  return -1;
}

TEST_F(TransportTest, ThePageSeesInvokeReplyAndEventOnTheChannel) {
  auto transport = make();
  QWebChannel channel;
  channel.registerObject("tidex", transport.channel_object());
  PageEnd page;
  channel.connectTo(&page);

  // What the page learns when its QWebChannel starts (type 3: init).
  page.send({{"type", 3}, {"id", 1}});
  ASSERT_EQ(page.received.size(), 1u);
  const QJsonObject tidex = page.received[0]["data"].toObject()["tidex"].toObject();
  const int invoke = published_index(tidex["methods"].toArray(), "invoke");
  const int reply = published_index(tidex["signals"].toArray(), "reply");
  EXPECT_GE(published_index(tidex["signals"].toArray(), "replyPart"), 0);
  const int event = published_index(tidex["signals"].toArray(), "event");
  ASSERT_GE(invoke, 0);
  ASSERT_GE(reply, 0);
  ASSERT_GE(event, 0);

  // The page connects to both signals (type 7), calls (type 6) and hears.
  page.send({{"type", 7}, {"object", "tidex"}, {"signal", reply}});
  page.send({{"type", 7}, {"object", "tidex"}, {"signal", event}});
  // Drops the answer to init, so that what follows comes only from the call and the event.
  page.received.clear();
  page.send({{"type", 6},
             {"object", "tidex"},
             {"method", invoke},
             {"args", QJsonArray{4, "organize_files", "{}"}},
             {"id", 2}});
  transport.emit_event("tray-action-today", "null");
  // The channel also sends its own response to the invoke message, so only signals are kept, each
  // as [signal index, arguments].
  std::vector<QJsonArray> signals_heard;
  for (const auto& message : page.received) {
    if (message["type"].toInt() == 1) {  // a signal
      signals_heard.push_back(QJsonArray{message["signal"].toInt(), message["args"]});
    }
  }
  ASSERT_EQ(signals_heard.size(), 2u);
  // The 4 is the call id the page passed as an argument to invoke. The message's own id, 2,
  // belongs to the channel and does not appear here.
  EXPECT_EQ(signals_heard[0], (QJsonArray{reply, QJsonArray{4, true, "3"}}));
  EXPECT_EQ(signals_heard[1], (QJsonArray{event, QJsonArray{"tray-action-today", "null"}}));
  EXPECT_EQ(commands, (std::vector<std::string>{"organize_files {}"}));
}

TEST(TransportWithCore, CommandsGoThroughTheBridge) {
  // Declared before the worker and the transport, so it is destroyed after them; the worker's
  // callback refers to `state`, and the transport's to `worker`.
  tidex_lib::state::AppState state;
  RecordingFacilities facilities;
  tidex_lib::shell::CommandWorker worker(
      [&state](std::string_view name, std::string_view args, tidex_lib::RunContext& run) {
        return tidex_lib::dispatch(tidex_lib::platform::system_platform(), state, run, name, args);
      });
  Transport transport([] { return QUrl(QStringLiteral("tidex://localhost/index.html")); },
                      facilities,
                      [&worker](std::string name, std::string args, Transport::Done done) {
                        worker.submit(std::move(name), std::move(args), std::move(done));
                      });
  QSignalSpy spy(&transport, &Transport::reply);
  transport.invoke(1, "delete_new_folders", "{}");  // missing key: the bridge's text
  transport.invoke(2, "no_such_command", "{}");
  // Arguments nested far too deep: refused by the bridge's decoding.
  transport.invoke(3, "delete_new_folders",
                   QString(R"({"excluded":)") + QString(200000, '[') + QString(200000, ']') + "}");
  // The worker answers on its own time, so the replies are waited for. The nested text is 12 +
  // 400000 + 1 = 400013 characters, far below the transport's cap, so it does reach the bridge.
  ASSERT_TRUE(wait_until([&] { return spy.size() == 3; }));
  // The checks by position rely on the worker answering in the order of submission.
  EXPECT_EQ(spy[0][0].toDouble(), 1);
  EXPECT_EQ(spy[1][0].toDouble(), 2);
  EXPECT_EQ(parse(spy[2][2].toString()).toString(),
            "invalid args `excluded` for command `delete_new_folders`: recursion limit exceeded");
  EXPECT_FALSE(spy[0][1].toBool());
  EXPECT_TRUE(parse(spy[0][2].toString()).toString().startsWith("invalid args `excluded`"));
  EXPECT_EQ(parse(spy[1][2].toString()).toString(), "Command no_such_command not found");
}

TEST(ColorScheme, PortalValuesAndPaletteFallback) {
  using tidex_lib::shell::scheme_from_palette;
  using tidex_lib::shell::scheme_from_portal;
  EXPECT_EQ(scheme_from_portal(1), "dark");
  EXPECT_EQ(scheme_from_portal(2), "light");
  // Neither 0 nor the unknown 7 names a scheme, so the result is empty rather than a guess.
  EXPECT_EQ(scheme_from_portal(0), std::nullopt);
  EXPECT_EQ(scheme_from_portal(7), std::nullopt);

  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
  EXPECT_EQ(scheme_from_palette(dark), "dark");
  EXPECT_EQ(scheme_from_palette(light), "light");

  tidex_lib::shell::ColorScheme scheme;
  QSignalSpy changed(&scheme, &tidex_lib::shell::ColorScheme::changed);
  const QPalette before = QApplication::palette();
  // Picks the palette opposite to the current scheme, because setting one that matches it would
  // change nothing to report.
  QApplication::setPalette(scheme.current() == "dark" ? light : dark);
  QCoreApplication::processEvents();
  // The palette belongs to the whole application, so it is put back for the tests that follow.
  QApplication::setPalette(before);
  QCoreApplication::processEvents();
  // At least one, since restoring the palette may be reported as a second change.
  ASSERT_GE(changed.size(), 1);  // without a portal the palette's change is reported
}

}  // namespace
