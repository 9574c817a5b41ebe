#include "shell/transport.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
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
#include "shell/page_journal.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::CallResult;
using tidex_lib::shell::Facilities;
using tidex_lib::shell::Transport;

// Facilities that record what they are asked and answer "shell:echo" only,
// keeping the reply for the test to give later.
class RecordingFacilities : public Facilities {
 public:
  bool handle(std::string_view name, std::string_view args, Reply reply) override {
    asked.push_back(std::string(name) + " " + std::string(args));
    if (name != "shell:echo") {
      return false;
    }
    pending.push_back(std::move(reply));
    return true;
  }
  std::vector<std::string> asked;
  std::vector<Reply> pending;
};

struct Reply {
  double id;
  bool ok;
  QString json;
};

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
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
  return doc.array().at(0);
}

class TransportTest : public testing::Test {
 protected:
  Transport make() {
    return Transport([this] { return url; }, facilities,
                     [this](std::string name, std::string args, Transport::Done done) {
                       commands.push_back(name + " " + args);
                       std::optional<CallResult> result;
                       if (name == "organize_files") {
                         result = CallResult(std::string("3"));
                       } else if (name == "undo_last_operation") {
                         result = CallResult(std::unexpected(failure));
                       }
                       done(std::move(result));
                     });
  }

  QUrl url{QStringLiteral("tidex://localhost/index.html")};
  RecordingFacilities facilities;
  std::vector<std::string> commands;
  std::string failure = "元に戻す操作がありません";
};

TEST_F(TransportTest, ForeignPagesAreRefusedBeforeAnythingRuns) {
  const char* foreign[] = {"https://example.com/", "tidex://other/index.html", "about:blank",
                           "file:///tmp/x.html"};
  for (const char* page : foreign) {
    url = QUrl(QString::fromUtf8(page));
    auto transport = make();
    QSignalSpy spy(&transport, &Transport::reply);
    transport.invoke(1, "organize_files", R"({"prefix":"◇","excluded":[]})");
    transport.invoke(2, "shell:echo", "{}");
    const auto replies = replies_of(spy);
    ASSERT_EQ(replies.size(), 2u) << page;
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(parse(replies[0].json).toString(), "Command organize_files not allowed by ACL");
    EXPECT_EQ(parse(replies[1].json).toString(), "Command shell:echo not allowed by ACL");
  }
  EXPECT_TRUE(facilities.asked.empty());
  EXPECT_TRUE(commands.empty());
}

TEST_F(TransportTest, OrderIsFacilitiesThenCommandsThenNotFound) {
  auto transport = make();
  QSignalSpy spy(&transport, &Transport::reply);
  transport.invoke(10, "organize_files", R"({"prefix":"◇"})");
  transport.invoke(11, "undo_last_operation", "{}");
  transport.invoke(12, "Organize_files", "{}");
  transport.invoke(13, "shell:echo", R"({"a":1})");
  EXPECT_EQ(facilities.asked,
            (std::vector<std::string>{R"(organize_files {"prefix":"◇"})", "undo_last_operation {}",
                                      "Organize_files {}", R"(shell:echo {"a":1})"}));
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
  constexpr auto kPart = static_cast<std::size_t>(Transport::kReplyPartLength);
  const std::string face = "\xf0\x9f\x98\x80";  // one character, two UTF-16 code units
  struct Case {
    const char* name;
    std::string result;
    int parts;
  };
  const Case cases[] = {
      {"short", "[1,2,3]", 0},
      {"exactly one part", std::string(kPart, 'a'), 0},
      {"one more than a part", std::string(kPart + 1, 'b'), 1},
      {"a pair across the first cut", std::string(kPart - 1, 'c') + face + std::string(kPart, 'd'),
       2},
      {"pairs everywhere",
       [&] {
         std::string text;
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
      EXPECT_GE(part.size(), Transport::kReplyPartLength - 1);
      EXPECT_FALSE(part.back().isHighSurrogate());
      joined += part;
    }
    const auto replies = replies_of(spy);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 7);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_LE(replies[0].json.size(), Transport::kReplyPartLength);
    joined += replies[0].json;
    EXPECT_EQ(joined.toStdString(), c.result);
  }
}

// An argument text past the cap reaches neither the facilities nor the
// commands, whether its UTF-16 units or only its UTF-8 bytes pass it; one at
// the cap goes on.
TEST_F(TransportTest, ArgumentsPastTheCapAreRefusedBeforeAnythingSeesThem) {
  const auto cap = static_cast<qsizetype>(tidex_lib::kMaxArgumentsBytes);
  struct Case {
    const char* what;
    QString name;
    QString args;
    bool refused;
  };
  const QString exclusions = R"({"prefix":"◇","excluded":[")";
  const auto padded = [&](qsizetype units, QChar unit) {
    return exclusions + QString(units - exclusions.size() - 3, unit) + R"("]})";
  };
  // "◇" is 3 bytes of UTF-8 and one unit of UTF-16.
  const qsizetype prefix_bytes = exclusions.toUtf8().size() - exclusions.size();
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
  facilities.pending[1](CallResult(std::string("null")));
  EXPECT_EQ(transport.unanswered(), 1);
  facilities.pending[0](CallResult(std::unexpected(std::string("closed"))));
  EXPECT_EQ(transport.unanswered(), 0);
  EXPECT_EQ(changes.size(), 8);  // each call taken and each answered

  url = QUrl(QStringLiteral("https://example.com/"));
  transport.invoke(5, "shell:echo", "{}");  // refused: answered too
  EXPECT_EQ(transport.unanswered(), 0);
}

TEST_F(TransportTest, LateFacilityAnswerAfterTheTransportIsGone) {
  {
    auto transport = make();
    transport.invoke(1, "shell:echo", "{}");
  }
  ASSERT_EQ(facilities.pending.size(), 1u);
  facilities.pending[0](CallResult(std::string("null")));  // must not crash
}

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
  void send(const QJsonObject& message) { emit messageReceived(message, this); }
  std::vector<QJsonObject> received;
};

// The index under which the channel published `name` in `list`, or -1.
int published_index(const QJsonArray& list, const QString& name) {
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
  page.received.clear();
  page.send({{"type", 6},
             {"object", "tidex"},
             {"method", invoke},
             {"args", QJsonArray{4, "organize_files", "{}"}},
             {"id", 2}});
  transport.emit_event("tray-action-today", "null");
  std::vector<QJsonArray> signals_heard;
  for (const auto& message : page.received) {
    if (message["type"].toInt() == 1) {  // a signal
      signals_heard.push_back(QJsonArray{message["signal"].toInt(), message["args"]});
    }
  }
  ASSERT_EQ(signals_heard.size(), 2u);
  EXPECT_EQ(signals_heard[0], (QJsonArray{reply, QJsonArray{4, true, "3"}}));
  EXPECT_EQ(signals_heard[1], (QJsonArray{event, QJsonArray{"tray-action-today", "null"}}));
  EXPECT_EQ(commands, (std::vector<std::string>{"organize_files {}"}));
}

TEST(TransportWithCore, TheNineCommandsGoThroughTheBridge) {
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
  ASSERT_TRUE(wait_until([&] { return spy.size() == 3; }));
  EXPECT_EQ(spy[0][0].toDouble(), 1);
  EXPECT_EQ(spy[1][0].toDouble(), 2);
  EXPECT_EQ(parse(spy[2][2].toString()).toString(),
            "invalid args `excluded` for command `delete_new_folders`: recursion limit exceeded");
  EXPECT_FALSE(spy[0][1].toBool());
  EXPECT_TRUE(parse(spy[0][2].toString()).toString().startsWith("invalid args `excluded`"));
  EXPECT_EQ(parse(spy[1][2].toString()).toString(), "Command no_such_command not found");
}

// --- The shell's facilities, with real (offscreen) message boxes -------------

QMessageBox* open_box() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

class FacilitiesTest : public testing::Test {
 protected:
  void TearDown() override {
    while (QMessageBox* box = open_box()) {
      box->done(0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<CallResult> answers;
  tidex_lib::shell::ColorScheme scheme;
  tidex_lib::shell::PageJournal journal;
  int ready_words = 0;
  tidex_lib::shell::ShellFacilities shell{[] { return nullptr; }, scheme, journal,
                                          [this] {
                                            // The page's call has been answered before the held
                                            // events go.
                                            EXPECT_EQ(answers.size(), 1u);
                                            ++ready_words;
                                          }};

  Facilities::Reply record() {
    return [this](CallResult r) { answers.push_back(std::move(r)); };
  }
};

TEST_F(FacilitiesTest, AskWaitsForTheAnswerWithoutBlocking) {
  struct Case {
    const char* how;
    QMessageBox::StandardButton button;  // NoButton: closed without an answer
    const char* answer;
  };
  const Case cases[] = {{"yes", QMessageBox::Yes, "true"},
                        {"no", QMessageBox::No, "false"},
                        {"closed", QMessageBox::NoButton, "false"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    answers.clear();
    ASSERT_TRUE(shell.handle(
        "dialog:ask",
        R"({"title":"Tidex","message":"ごみ箱を完全に空にしますか？","kind":"warning"})",
        record()));
    EXPECT_TRUE(answers.empty());  // returned before the user answered
    QMessageBox* box = open_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Tidex");
    EXPECT_EQ(box->text(), "ごみ箱を完全に空にしますか？");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    if (c.button == QMessageBox::NoButton) {
      box->close();
    } else {
      box->button(c.button)->click();
    }
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(*answers[0], c.answer);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(FacilitiesTest, AskKeepsEverythingOnEnterAndEscape) {
  // The questions come before deleting: a key pressed out of habit is a No.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    answers.clear();
    ASSERT_TRUE(shell.handle(
        "dialog:ask",
        R"({"title":"Tidex","message":"「新しいフォルダー」をすべて削除しますか？","kind":"warning"})",
        record()));
    QMessageBox* box = open_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::No);
    QTest::keyClick(box, key);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(*answers[0], "false");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(FacilitiesTest, MessageAnswersNullOnceClosed) {
  struct Case {
    const char* kind;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{"info", QMessageBox::Information}, {"error", QMessageBox::Critical}};
  for (const auto& c : cases) {
    answers.clear();
    const std::string args =
        std::string(R"({"title":"Tidex","message":"整理が必要なファイルはありません。","kind":")") +
        c.kind + "\"}";
    ASSERT_TRUE(shell.handle("dialog:message", args, record()));
    QMessageBox* box = open_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), c.icon) << c.kind;
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_TRUE(answers.empty());
    box->button(QMessageBox::Ok)->click();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value(), "null");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

std::vector<QMessageBox*> visible_boxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

// One box at a time, each answering its own call; a flood of boxes is
// refused beyond the few that may wait.
TEST_F(FacilitiesTest, OneBoxAtATimeEachAnsweringItsOwnCall) {
  std::vector<std::string> order;
  shell.handle("dialog:ask", R"({"message":"first"})",
               [&](CallResult r) { order.push_back("first " + r.value()); });
  shell.handle("dialog:message", R"({"message":"second"})",
               [&](CallResult r) { order.push_back("second " + r.value()); });
  shell.handle("dialog:ask", R"({"message":"third"})",
               [&](CallResult r) { order.push_back("third " + r.value()); });
  int refused = 0;
  std::string refusal;
  for (int i = 0; i < 1000; ++i) {
    shell.handle("dialog:ask", R"({"message":"flood"})", [&](CallResult r) {
      if (!r) {
        ++refused;
        refusal = r.error();
      } else {
        order.push_back("flood " + r.value());
      }
    });
  }
  // first open; second, third and two of the flood wait; the rest refused.
  EXPECT_EQ(refused, 998);
  EXPECT_EQ(refusal, "invalid args for command `dialog:ask`: a box is open and 4 more are waiting");
  for (const char* expected : {"first", "second", "third", "flood", "flood"}) {
    const auto boxes = visible_boxes();
    ASSERT_EQ(boxes.size(), 1u) << expected;
    EXPECT_EQ(boxes[0]->text(), expected);
    boxes[0]
        ->button(boxes[0]->text() == "first"    ? QMessageBox::No
                 : boxes[0]->text() == "second" ? QMessageBox::Ok
                                                : QMessageBox::Yes)
        ->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(visible_boxes().empty());
  EXPECT_EQ(order, (std::vector<std::string>{"first false", "second null", "third true",
                                             "flood true", "flood true"}));
}

// Texts past their caps are refused before any box opens or any
// notification goes out; texts at the cap (counted in characters, not
// bytes) pass.
TEST_F(FacilitiesTest, OversizedTextsAreRefused) {
  const auto repeat = [](const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
      text += unit;
    }
    return text;
  };
  struct Case {
    const char* facility;
    const char* key;
    int length;
    const char* error;  // null: accepted
  };
  // Lengths in "あ", three bytes each; the bounds are the contract's, in bytes.
  const Case cases[] = {
      {"dialog:message", "message", 10 * 1024 * 1024,
       "invalid args `message` for command `dialog:message`: invalid length 31457280, expected a "
       "string of at most 32768 bytes"},
      {"dialog:ask", "message", 10923,
       "invalid args `message` for command `dialog:ask`: invalid length 32769, expected a string "
       "of at most 32768 bytes"},
      {"dialog:ask", "title", 342,
       "invalid args `title` for command `dialog:ask`: invalid length 1026, expected a string of "
       "at most 1024 bytes"},
      {"notification:notify", "title", 342,
       "invalid args `title` for command `notification:notify`: invalid length 1026, expected a "
       "string of at most 1024 bytes"},
      {"notification:notify", "body", 2731,
       "invalid args `body` for command `notification:notify`: invalid length 8193, expected a "
       "string of at most 8192 bytes"},
      {"dialog:message", "message", 10922, nullptr},
      {"notification:notify", "body", 2730, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.facility) + " " + c.key + " " + std::to_string(c.length));
    answers.clear();
    const std::string args = std::string("{\"") + c.key + "\":\"" + repeat("あ", c.length) + "\"}";
    ASSERT_TRUE(shell.handle(c.facility, args, record()));
    QMessageBox* box = open_box();
    if (c.error != nullptr) {
      ASSERT_EQ(answers.size(), 1u);
      ASSERT_FALSE(answers[0].has_value());
      EXPECT_EQ(answers[0].error(), c.error);
      EXPECT_EQ(box, nullptr);
    } else if (box != nullptr) {
      EXPECT_EQ(box->text().size(), c.length);
      box->done(0);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
      EXPECT_EQ(answers.size(), 1u);  // the notification's null
    }
  }
}

TEST_F(FacilitiesTest, ABoxKindOutsideTheContractsIsRefused) {
  ASSERT_TRUE(
      shell.handle("dialog:ask", R"({"title":"t","message":"m","kind":"error"})", record()));
  ASSERT_TRUE(shell.handle("dialog:message", R"({"title":"t","message":"m","kind":7})", record()));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].error(),
            "invalid args `kind` for command `dialog:ask`: unknown variant `error`, expected one "
            "of `warning`");
  EXPECT_EQ(answers[1].error(),
            "invalid args `kind` for command `dialog:message`: invalid type: integer `7`, "
            "expected a string");
  EXPECT_EQ(open_box(), nullptr);
}

TEST_F(FacilitiesTest, NotifyColourSchemeAndBadArguments) {
  ASSERT_TRUE(shell.handle("notification:notify", R"({"title":"Tidex","body":"整理完了"})",
                           record()));  // no notification service here: still a success
  ASSERT_TRUE(shell.handle("appearance:color_scheme", "{}", record()));
  ASSERT_TRUE(shell.handle("dialog:ask", "[1,2]", record()));
  ASSERT_TRUE(shell.handle("dialog:message", "not json", record()));
  EXPECT_FALSE(shell.handle("dialog:open", "{}", record()));
  EXPECT_FALSE(shell.handle("organize_files", "{}", record()));
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].value(), "null");
  const QString scheme_json = QString::fromStdString(answers[1].value());
  EXPECT_TRUE(scheme_json == "\"light\"" || scheme_json == "\"dark\"") << scheme_json.toStdString();
  EXPECT_FALSE(answers[2].has_value());
  EXPECT_FALSE(answers[3].has_value());
  EXPECT_EQ(open_box(), nullptr);
}

TEST_F(FacilitiesTest, ArgumentsNestedTooDeepAreRefused) {
  const auto deep = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The argument object is one level: 128 in all are accepted, 129 are not.
  ASSERT_TRUE(
      shell.handle("notification:notify", R"({"body":"b","x":)" + deep(127) + "}", record()));
  ASSERT_TRUE(
      shell.handle("notification:notify", R"({"body":"b","x":)" + deep(128) + "}", record()));
  ASSERT_TRUE(shell.handle("dialog:ask", R"({"message":"m","x":)" + deep(200000) + "}", record()));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].value_or("(failure)"), "null");
  ASSERT_FALSE(answers[1].has_value());
  EXPECT_EQ(answers[1].error(),
            "invalid args `title` for command `notification:notify`: recursion limit exceeded");
  ASSERT_FALSE(answers[2].has_value());
  EXPECT_EQ(answers[2].error(),
            "invalid args `title` for command `dialog:ask`: recursion limit exceeded");
  EXPECT_EQ(open_box(), nullptr);
}

TEST_F(FacilitiesTest, ThePageRecordsAndReadsBackWhatItShows) {
  ASSERT_TRUE(shell.handle("page:journal", "{}", record()));
  EXPECT_EQ(answers.back().value(), "null");  // nothing recorded yet

  ASSERT_TRUE(
      shell.handle("page:record",
                   R"({"status":"2 個のファイルを整理しました。","view":"settings","keep":true,)"
                   R"("history":[{"time":"09:15:02","msg":"2 個のファイルを整理しました。"}]})",
                   record()));
  EXPECT_EQ(answers.back().value(), "null");
  EXPECT_TRUE(journal.keep());
  ASSERT_TRUE(shell.handle("page:journal", "{}", record()));
  EXPECT_EQ(answers.back().value(),
            R"({"history":[{"msg":"2 個のファイルを整理しました。","time":"09:15:02"}],)"
            R"("status":"2 個のファイルを整理しました。","view":"settings"})");

  // A malformed record is refused and changes nothing.
  ASSERT_TRUE(shell.handle("page:record", R"({"status":1})", record()));
  ASSERT_FALSE(answers.back().has_value());
  EXPECT_EQ(answers.back().error(),
            "invalid args for command `page:record`: `status` must be a string");
  EXPECT_EQ(journal.view(), "settings");
}

TEST_F(FacilitiesTest, ReadyIsAnsweredBeforeTheEventsGo) {
  ASSERT_TRUE(shell.handle("page:ready", "{}", record()));
  EXPECT_EQ(ready_words, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), "null");
}

TEST(ColorScheme, PortalValuesAndPaletteFallback) {
  using tidex_lib::shell::scheme_from_palette;
  using tidex_lib::shell::scheme_from_portal;
  EXPECT_EQ(scheme_from_portal(1), "dark");
  EXPECT_EQ(scheme_from_portal(2), "light");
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
  QApplication::setPalette(scheme.current() == "dark" ? light : dark);
  QCoreApplication::processEvents();
  QApplication::setPalette(before);
  QCoreApplication::processEvents();
  ASSERT_GE(changed.size(), 1);  // without a portal the palette's change is reported
}

}  // namespace

// The switches' calls: well-formed ones reach the program's hooks with what
// they hold, malformed ones are refused before anything is turned on or off,
// and a failure to write the login entry is the page's to show.
TEST(AutoFacilities, ArgumentsAreCheckedBeforeTheHooksRun) {
  tidex_lib::shell::ColorScheme scheme;
  tidex_lib::shell::PageJournal journal;
  std::vector<std::string> calls;
  bool login_fails = false;
  bool login_on = true;
  tidex_lib::shell::ShellFacilities shell{
      [] { return nullptr; },
      scheme,
      journal,
      [] {},
      {.configure =
           [&](bool enabled, tidex_lib::auto_organize::OrganizeSettings settings) {
             std::string call = std::string(enabled ? "on " : "off ") + settings.prefix;
             for (const std::string& item : settings.excluded) {
               call += " -" + item;
             }
             if (settings.settle) {
               call += " " + std::to_string(settings.settle->count()) + " ms";
             }
             calls.push_back(call);
           },
       .start_at_login = [&](bool enabled) -> std::expected<void, std::string> {
         if (login_fails) {
           return std::unexpected("cannot create /x/autostart");
         }
         calls.push_back(enabled ? "login on" : "login off");
         return {};
       },
       .starts_at_login =
           [&] {
             calls.push_back("login read");
             return login_on;
           }}};
  struct Case {
    const char* facility;
    const char* args;
    const char* call;    // what reached the hooks; null: nothing
    const char* answer;  // the reply, or the error's text
  };
  const Case cases[] = {
      {"auto:configure", R"({"enabled":true,"prefix":"◇","excluded":["/d/a","/d/b"]})",
       "on ◇ -/d/a -/d/b", "null"},
      {"auto:configure", R"({"enabled":false,"prefix":"x","excluded":[]})", "off x", "null"},
      {"auto:configure", R"({"enabled":"yes","prefix":"x","excluded":[]})", nullptr,
       "invalid args `enabled` for command `auto:configure`: invalid type: string \"yes\", "
       "expected a boolean"},
      // The organising settings decode as tidex-cli watch decodes them.
      {"auto:configure", R"({"enabled":true,"excluded":[]})", nullptr,
       "invalid args `prefix` for command `auto:configure`: command auto:configure missing "
       "required key prefix"},
      {"auto:configure", R"({"enabled":true,"prefix":"x","excluded":[1]})", nullptr,
       "invalid args `excluded` for command `auto:configure`: invalid type: integer `1`, "
       "expected a string"},
      {"auto:configure", R"({"enabled":true,"prefix":"x","excluded":"/d/a"})", nullptr,
       "invalid args `excluded` for command `auto:configure`: invalid type: string \"/d/a\", "
       "expected a sequence"},
      {"auto:configure", R"({"enabled":true,"prefix":"../x","excluded":[]})", nullptr,
       "invalid args `prefix` for command `auto:configure`: invalid value: string \"../x\", "
       "expected a prefix of one folder name on the Desktop"},
      {"auto:configure", R"({"enabled":true,"prefix":"x","excluded":[],"settleMs":0.5})", nullptr,
       "invalid args `settleMs` for command `auto:configure`: invalid type: floating point "
       "`0.5`, expected milliseconds from 0 to 86400000"},
      {"auto:configure", R"({"enabled":true,"prefix":"x","excluded":[],"settleMs":250})",
       "on x 250 ms", "null"},
      {"auto:configure", "[true]", nullptr,
       "invalid args `enabled` for command `auto:configure`: command auto:configure missing "
       "required key enabled"},
      {"autostart:set", R"({"enabled":true})", "login on", "null"},
      {"autostart:set", R"({"enabled":false})", "login off", "null"},
      {"autostart:set", R"({})", nullptr,
       "invalid args `enabled` for command `autostart:set`: command autostart:set missing "
       "required key enabled"},
      {"autostart:set", R"({"enabled":1})", nullptr,
       "invalid args `enabled` for command `autostart:set`: invalid type: integer `1`, expected "
       "a boolean"},
      {"autostart:get", "{}", "login read", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.facility) + " " + c.args);
    calls.clear();
    std::optional<CallResult> answer;
    ASSERT_TRUE(shell.handle(c.facility, c.args, [&](CallResult r) { answer = std::move(r); }));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer ? **answer : answer->error(), c.answer);
    EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
  login_fails = true;
  std::optional<CallResult> answer;
  shell.handle("autostart:set", R"({"enabled":true})",
               [&](CallResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer.has_value() && !*answer);
  EXPECT_EQ(answer->error(), "cannot create /x/autostart");
  // The switch reads off when the entry does not start this program.
  login_on = false;
  answer.reset();
  shell.handle("autostart:get", "{}", [&](CallResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer.has_value() && *answer);
  EXPECT_EQ(**answer, "false");
}
