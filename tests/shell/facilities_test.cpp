// The shell's facilities, with real (offscreen) message boxes: their
// arguments decoded by the contract's bounds, the boxes one at a time, the
// page's journal, and the switches' calls reaching the program's hooks.
#include "shell/facilities.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "shell/color_scheme.hpp"
#include "shell/page_journal.hpp"
#include "wait.hpp"

namespace {

using tidex_lib::CallResult;
using tidex_lib::shell::Facilities;

// Finds a box by looking through the application's top-level widgets, since the shell hands no
// pointer out. Boxes that are closed but not yet deleted are skipped through isVisible(). Returns
// null when nothing is showing, which the refusal tests rely on.
QMessageBox* open_box() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

// Holds one shell together with what it works on. The members are declared before shell so that
// they exist when it is built and are still there while it is destroyed; the journal in particular
// is shared, and the tests read it directly after page:record.
class FacilitiesTest : public testing::Test {
 protected:
  // An assertion that ends a test early can leave a box open, so boxes are closed until none is
  // visible. This happens here and not in a destructor because closing a box calls its reply,
  // which writes to answers.
  void TearDown() override {
    while (QMessageBox* box = open_box()) {
      box->done(0);
    }
    // Deletions asked for with deleteLater() normally wait for an event loop to regain control. No
    // loop runs between these tests, so the pending ones are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Replies in the order they arrive, whichever call they belong to. Tests that go through several
  // cases clear it first, so that a size of one means the current call has answered exactly once.
  std::vector<CallResult> answers;
  tidex_lib::shell::ColorScheme scheme;
  tidex_lib::shell::PageJournal journal;
  // Counts runs of the ready hook. The expectation inside the hook proves nothing if the hook is
  // never called, so the test for page:ready checks this number as well.
  int ready_words = 0;
  tidex_lib::shell::ShellFacilities shell{[] { return nullptr; }, scheme, journal,
                                          [this] {
                                            // The page's call has been answered before the held
                                            // events go.
                                            EXPECT_EQ(answers.size(), 1u);
                                            ++ready_words;
                                          }};

  // Gives a reply that stores its result in answers. It keeps a pointer to the fixture, so no call
  // may still be waiting for its box once the fixture is gone; TearDown closes what is left.
  Facilities::Reply record() {
    return [this](CallResult r) { answers.push_back(std::move(r)); };
  }
};

// The call must return with its box open and no reply given; only then does the test play the
// user. Closing the box without pressing a button has to count as a No, because the page knows
// just true and false.
TEST_F(FacilitiesTest, AskWaitsForTheAnswerWithoutBlocking) {
  struct Case {
    const char* how;
    QMessageBox::StandardButton button;  // NoButton: closed without an answer
    // Replies are JSON text, so the boolean is compared as a word.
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
    // The reply comes during the click or the close itself: no events are processed between that
    // and this check.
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
    // Return and Enter press the default button, so this is what turns them into a No. Escape does
    // not depend on it, which is why the key is tried as well.
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::No);
    // The key goes to the box and not to one of its buttons, so the dialog's own key handling
    // picks the button.
    QTest::keyClick(box, key);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(*answers[0], "false");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A message has nothing to decide, so its reply carries no choice, only the JSON null that tells
// the page the box is gone. The kind sets the icon and must leave the single OK button as it is.
TEST_F(FacilitiesTest, MessageAnswersNullOnceClosed) {
  struct Case {
    const char* kind;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{"info", QMessageBox::Information}, {"error", QMessageBox::Critical}};
  for (const auto& c : cases) {
    answers.clear();
    // The raw string stops just after the opening quote of the kind's value; the last piece adds
    // the closing quote and brace, giving for instance "kind":"info"} at the end.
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

// Returns every visible box, where open_box stops at the first, so a test can notice a second one
// open at the same time.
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
  // Filled by the replies in the order they run. Each reply adds its own call's name, so an answer
  // delivered to the wrong call shows up as a wrong pair.
  std::vector<std::string> order;
  // Title and kind are left out here, so this also shows that a message alone is enough to open a
  // box.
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
      // A refused call gets its error while handle is still running, which is why the count can be
      // checked straight after the loop. The accepted ones reach the other branch later, when
      // their boxes are answered.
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
  // One open box and four waiting make five places. Three are taken before the flood, so two of
  // its 1000 calls get in and 998 are refused.
  EXPECT_EQ(refusal, "invalid args for command `dialog:ask`: a box is open and 4 more are waiting");
  for (const char* expected : {"first", "second", "third", "flood", "flood"}) {
    const auto boxes = visible_boxes();
    ASSERT_EQ(boxes.size(), 1u) << expected;
    // Waiting boxes must open in the order their calls came, so the text has to match the expected
    // name at each step.
    EXPECT_EQ(boxes[0]->text(), expected);
    // The first three boxes are answered differently, with No, OK and Yes, giving false, null and
    // true. A reply that went to a neighbouring call would therefore change the final list.
    boxes[0]
        ->button(boxes[0]->text() == "first"    ? QMessageBox::No
                 : boxes[0]->text() == "second" ? QMessageBox::Ok
                                                : QMessageBox::Yes)
        ->click();
    // Flushes the closed box's deletion before the next pass looks for the box that takes its
    // place.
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
    // Number of "あ" in the text, not its size. At three bytes each, 10922 of them make 32766 bytes
    // and fit the limit of 32768, while 10923 make 32769 and are one byte over. For the body, 2730
    // make 8190 bytes, under 8192, and 2731 make 8193.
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
    // Only the field under test is sent, so a refusal can come from no other text.
    const std::string args = std::string("{\"") + c.key + "\":\"" + repeat("あ", c.length) + "\"}";
    ASSERT_TRUE(shell.handle(c.facility, args, record()));
    QMessageBox* box = open_box();
    if (c.error != nullptr) {
      ASSERT_EQ(answers.size(), 1u);
      ASSERT_FALSE(answers[0].has_value());
      EXPECT_EQ(answers[0].error(), c.error);
      // A refused text must not leave a box behind, not even one with a shortened message.
      EXPECT_EQ(box, nullptr);
    } else if (box != nullptr) {
      // QString counts UTF-16 units, and "あ" is one of them, so the size equals the number of
      // characters and not three times that. An equal size shows that the text was not cut.
      EXPECT_EQ(box->text().size(), c.length);
      box->done(0);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
      EXPECT_EQ(answers.size(), 1u);  // the notification's null
    }
  }
}

// The accepted kinds differ by call: "error" opens a box through dialog:message, as
// MessageAnswersNullOnceClosed shows, but dialog:ask takes "warning" alone. The second call has a
// value of the wrong type, which is reported differently from an unknown name.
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

// Separates the two ways a call can go wrong. The return value of handle says whether the name is
// one of the shell's: it is true even when the arguments are refused, and the error then travels
// through the reply. For a name it does not know it returns false.
TEST_F(FacilitiesTest, NotifyColourSchemeAndBadArguments) {
  ASSERT_TRUE(shell.handle("notification:notify", R"({"title":"Tidex","body":"整理完了"})",
                           record()));  // no notification service here: still a success
  ASSERT_TRUE(shell.handle("appearance:color_scheme", "{}", record()));
  ASSERT_TRUE(shell.handle("dialog:ask", "[1,2]", record()));
  ASSERT_TRUE(shell.handle("dialog:message", "not json", record()));
  EXPECT_FALSE(shell.handle("dialog:open", "{}", record()));
  EXPECT_FALSE(shell.handle("organize_files", "{}", record()));
  // Six calls but four answers: the two that returned false never had their reply called, so the
  // caller is still free to send them elsewhere.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].value(), "null");
  const QString scheme_json = QString::fromStdString(answers[1].value());
  // The scheme depends on the palette of the machine running the test, so both words are accepted.
  // The quotes belong to the reply, which is a JSON string.
  EXPECT_TRUE(scheme_json == "\"light\"" || scheme_json == "\"dark\"") << scheme_json.toStdString();
  EXPECT_FALSE(answers[2].has_value());
  EXPECT_FALSE(answers[3].has_value());
  EXPECT_EQ(open_box(), nullptr);
}

TEST_F(FacilitiesTest, ArgumentsNestedTooDeepAreRefused) {
  // Builds arrays inside each other with nothing in the innermost: deep(3) is [[[]]].
  const auto deep = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The argument object is one level: 128 in all are accepted, 129 are not.
  ASSERT_TRUE(
      shell.handle("notification:notify", R"({"body":"b","x":)" + deep(127) + "}", record()));
  ASSERT_TRUE(
      shell.handle("notification:notify", R"({"body":"b","x":)" + deep(128) + "}", record()));
  // The refusal has to come at the limit and not after following the input down, since recursing
  // through 200000 levels could use up the stack.
  ASSERT_TRUE(shell.handle("dialog:ask", R"({"message":"m","x":)" + deep(200000) + "}", record()));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].value_or("(failure)"), "null");
  ASSERT_FALSE(answers[1].has_value());
  // The depth sits in x, yet the error names title. The field named in a recursion error is
  // therefore no hint of where the nesting is.
  EXPECT_EQ(answers[1].error(),
            "invalid args `title` for command `notification:notify`: recursion limit exceeded");
  ASSERT_FALSE(answers[2].has_value());
  EXPECT_EQ(answers[2].error(),
            "invalid args `title` for command `dialog:ask`: recursion limit exceeded");
  EXPECT_EQ(open_box(), nullptr);
}

// Goes through the journal in order: empty, filled by a good record, then offered bad ones. The
// later steps depend on the earlier ones, because the last check looks for what the good record
// left behind.
TEST_F(FacilitiesTest, ThePageRecordsAndReadsBackWhatItShows) {
  ASSERT_TRUE(shell.handle("page:journal", "{}", record()));
  EXPECT_EQ(answers.back().value(), "null");  // nothing recorded yet

  ASSERT_TRUE(
      shell.handle("page:record",
                   R"({"status":"2 個のファイルを整理しました。","view":"settings","keep":true,)"
                   R"("history":[{"time":"09:15:02","msg":"2 個のファイルを整理しました。"}]})",
                   record()));
  EXPECT_EQ(answers.back().value(), "null");
  // The keep flag is checked on the journal itself because the reply to page:journal below does
  // not include it.
  EXPECT_TRUE(journal.keep());
  ASSERT_TRUE(shell.handle("page:journal", "{}", record()));
  // The reply is compared as text, so the order of keys matters. They come back sorted, history
  // before status and msg before time, although they were sent the other way round.
  EXPECT_EQ(answers.back().value(),
            R"({"history":[{"msg":"2 個のファイルを整理しました。","time":"09:15:02"}],)"
            R"("status":"2 個のファイルを整理しました。","view":"settings"})");

  // A malformed record is refused and changes nothing.
  ASSERT_TRUE(shell.handle("page:record", R"({"status":1})", record()));
  ASSERT_FALSE(answers.back().has_value());
  EXPECT_EQ(answers.back().error(),
            "invalid args `status` for command `page:record`: invalid type: integer `1`, "
            "expected a string");
  // Its history's entries decode by their record, in the same words.
  const struct {
    // The array placed in an otherwise well-formed record, so that the history is the only thing
    // that can be refused.
    const char* history;
    const char* reason;
  } entries[] = {
      {R"(["09:00 a"])", "invalid type: string \"09:00 a\", expected struct HistoryRecord"},
      {R"([{"time":"09:00"}])", "missing field `msg`"},
      {R"([{"time":"09:00","msg":2}])", "invalid type: integer `2`, expected a string"},
  };
  for (const auto& entry : entries) {
    ASSERT_TRUE(shell.handle(
        "page:record",
        std::string(R"({"status":"","view":"main","keep":false,"history":)") + entry.history + "}",
        record()));
    ASSERT_FALSE(answers.back().has_value());
    EXPECT_EQ(answers.back().error(),
              std::string("invalid args `history` for command `page:record`: ") + entry.reason);
  }
  // The records refused in the loop asked for the view "main". Finding "settings" here shows that
  // a record with a bad history is not applied in part.
  EXPECT_EQ(journal.view(), "settings");
}

TEST_F(FacilitiesTest, ReadyIsAnsweredBeforeTheEventsGo) {
  ASSERT_TRUE(shell.handle("page:ready", "{}", record()));
  // The hook has run by the time handle returns, with no events processed in between.
  EXPECT_EQ(ready_words, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), "null");
}

}  // namespace

// The switches' calls: well-formed ones reach the program's hooks with what
// they hold, malformed ones are refused before anything is turned on or off,
// and a failure to write the login entry is the page's to show.
TEST(AutoFacilities, ArgumentsAreCheckedBeforeTheHooksRun) {
  tidex_lib::shell::ColorScheme scheme;
  tidex_lib::shell::PageJournal journal;
  // What the hooks were asked to do, written as text and in order. Hooks and checks share it by
  // reference, as they do the two flags below, so a test step can change the hooks' behaviour
  // without building a new shell.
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
             // Turns the decoded settings into one line that the table can compare: enabled with
             // prefix "◇" and two excluded folders becomes "on ◇ -/d/a -/d/b".
             std::string call = std::string(enabled ? "on " : "off ") + settings.prefix;
             for (const std::string& item : settings.excluded) {
               call += " -" + item;
             }
             // A call without settleMs must leave this unset, and the line then has no "ms" part.
             // A default filled in during decoding would show up in the table's expected text.
             if (settings.settle) {
               call += " " + std::to_string(settings.settle->count()) + " ms";
             }
             calls.push_back(call);
           },
       .start_at_login = [&](bool enabled) -> std::expected<void, std::string> {
         // Fails before anything is logged, so a failed attempt leaves no "login on" behind.
         if (login_fails) {
           return std::unexpected("cannot create /x/autostart");
         }
         calls.push_back(enabled ? "login on" : "login off");
         return {};
       },
       .starts_at_login =
           [&] {
             // Reading is logged too, so the table can tell a value fetched from the hook from one
             // the shell made up.
             calls.push_back("login read");
             return login_on;
           }}};
  struct Case {
    const char* facility;
    const char* args;
    const char* call;    // what reached the hooks; null: nothing
    const char* answer;  // the reply, or the error's text
  };
  // Good calls are mixed with ones that each break a single rule: a wrong type, a missing key, a
  // prefix that is a path, a fraction of a millisecond. An array in place of the argument object
  // is reported as a missing first key.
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
    // Stays empty until the reply runs. It is checked right after handle returns, so these calls
    // have to answer at once, unlike the ones that open a box.
    std::optional<CallResult> answer;
    ASSERT_TRUE(shell.handle(c.facility, c.args, [&](CallResult r) { answer = std::move(r); }));
    ASSERT_TRUE(answer.has_value());
    // The first star opens the optional, the second the result inside it. Successes and errors are
    // thus compared with the same column of the table.
    EXPECT_EQ(*answer ? **answer : answer->error(), c.answer);
    // The whole list is compared, so a hook that runs twice, or one that runs although the
    // arguments were refused, fails the case.
    EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
  login_fails = true;
  std::optional<CallResult> answer;
  shell.handle("autostart:set", R"({"enabled":true})",
               [&](CallResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer.has_value() && !*answer);
  // The hook's message reaches the page word for word, without the "invalid args" opening, because
  // here the arguments were fine.
  EXPECT_EQ(answer->error(), "cannot create /x/autostart");
  // The switch reads off when the entry does not start this program.
  login_on = false;
  // Cleared so that the check below can see only the reply to the next call.
  answer.reset();
  shell.handle("autostart:get", "{}", [&](CallResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer.has_value() && *answer);
  EXPECT_EQ(**answer, "false");
}
