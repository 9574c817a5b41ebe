// The command table: names, argument decoding and reply encoding.
#include "core/bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "support/test_support.hpp"

namespace tidex_lib {
namespace {

using tidex_test::FaultPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

class Bridge : public ::testing::Test {
 protected:
  std::optional<CallResult> call(std::string_view name, std::string_view args) {
    return dispatch(faulty, state, name, args);
  }
  std::string failure(std::string_view name, std::string_view args) {
    auto result = call(name, args);
    EXPECT_TRUE(result.has_value()) << name;
    EXPECT_FALSE(result && result->has_value()) << name << " " << args;
    return result && !result->has_value() ? result->error() : std::string();
  }

  TempHome home;
  TestSystemPlatform os;
  FaultPlatform faulty{os};  // what the calls go through
  state::AppState state;
};

TEST_F(Bridge, UnknownNamesAreNotHandled) {
  for (const char* name : {"Organize_files", "organize-files", "", "organize_files "}) {
    EXPECT_FALSE(call(name, "{}").has_value()) << name;
  }
  EXPECT_EQ(command_not_found("nope"), "Command nope not found");
}

// The table that tidex-cli's usage lists is the one dispatch decodes by:
// each listed key, in its order, is the one a call missing it fails on, and
// with every key given the command runs.
TEST_F(Bridge, EachCommandDecodesItsListedKeysInOrder) {
  const auto valid = [](contract::Type type) {
    if (type == contract::Type::kCount) {
      return std::string("0");
    }
    return type == contract::Type::kString ? std::string("\"◇\"") : std::string("[]");
  };
  ASSERT_FALSE(command_table().empty());
  for (const contract::Command& command : command_table()) {
    const std::string name(command.name);
    EXPECT_TRUE(call(name, "{}").has_value()) << name;
    std::string given;
    for (const contract::Argument& argument : command.arguments) {
      const std::string key(argument.key);
      if (argument.optional) {
        continue;  // a call may leave it out (below)
      }
      EXPECT_EQ(failure(name, "{" + given + "}"), "invalid args `" + key + "` for command `" +
                                                      name + "`: command " + name +
                                                      " missing required key " + key);
      given += (given.empty() ? "\"" : ",\"") + key + "\":" + valid(argument.type);
    }
    // With every key given, the command runs (on an empty Desktop). The
    // trash command is never run here: it would empty the machine's volumes.
    if (!command.arguments.empty()) {
      auto result = call(name, "{" + given + "}");
      ASSERT_TRUE(result.has_value()) << name;
      EXPECT_TRUE(result->has_value()) << name << ": " << result->error();
    }
  }
}

// An argument that a call may leave out runs the command without it, and
// is decoded like any other when given.
TEST_F(Bridge, OptionalArgumentsMayBeLeftOutButNotMalformed) {
  home.file("a.txt", "a");
  home.file("a (1).txt", "a");
  home.file("a (2).txt", "a");
  EXPECT_EQ(failure("delete_duplicate_files", R"({"excluded":[],"only":"a (1).txt"})"),
            "invalid args `only` for command `delete_duplicate_files`: invalid type: string "
            "\"a (1).txt\", expected a sequence");
  EXPECT_EQ(failure("delete_duplicate_files", R"({"excluded":[],"only":[1]})"),
            "invalid args `only` for command `delete_duplicate_files`: invalid type: integer "
            "`1`, expected a string");
  EXPECT_EQ(tidex_test::names_in(home.desktop()).size(), 3u);
  EXPECT_EQ(*call("delete_duplicate_files", R"({"excluded":[],"only":["a (2).txt"]})"), "1");
  EXPECT_EQ(*call("delete_duplicate_files", R"({"excluded":[],"only":null})"), "1");
  EXPECT_EQ(tidex_test::names_in(home.desktop()), std::vector<std::string>{"a.txt"});
}

// The previews' replies: one object per item with the contract's keys, and
// the trash's measure.
TEST_F(Bridge, DeletionPreviewsReplyWithTheirRecords) {
  home.file("a.txt", "same");
  home.file("a (1).txt", "same");
  home.file("b «q».txt", "b");
  home.file("b «q» (1).txt", "other");
  home.folder("新しいフォルダー");
  home.folder("新しいフォルダー (2)/full");
  const auto duplicates =
      nlohmann::json::parse(**call("get_duplicate_preview", R"({"excluded":[]})"));
  auto items = duplicates.get<std::vector<nlohmann::json>>();
  std::sort(items.begin(), items.end(),
            [](const auto& x, const auto& y) { return x["filename"] < y["filename"]; });
  EXPECT_EQ(nlohmann::json(items), nlohmann::json::parse(R"([
    {"filename":"a (1).txt","base":"a.txt","size":4,"same_content":true},
    {"filename":"b «q» (1).txt","base":"b «q».txt","size":5,"same_content":false}])"));
  EXPECT_EQ(**call("get_new_folder_preview", R"({"excluded":[]})"),
            R"([{"filename":"新しいフォルダー"}])");
  EXPECT_EQ(**call("get_recycle_bin_size", "{}"), R"({"items":0,"bytes":0})");
  faulty.fail({FaultPlatform::Call::kList, 1}, tidex_lib::platform::OsError(EACCES));
  EXPECT_FALSE(call("get_duplicate_preview", R"({"excluded":[]})")->has_value());
}

// A prefix, a folder name and a rule name are each part of one file name:
// at most 255 bytes. Lists hold at most 10,000 items, and each item of a list
// of names at most its bound. Longer ones fail before the command runs.
TEST_F(Bridge, ArgumentsLongerThanTheirBoundsAreRefused) {
  home.file("a.pdf");
  home.file("site/index.html");
  const auto text = [](std::size_t bytes) { return '"' + std::string(bytes, 'p') + '"'; };
  const auto texts = [](std::size_t items, std::size_t bytes) {
    std::string list = "[";
    for (std::size_t i = 0; i < items; ++i) {
      list += (i == 0 ? "\"" : ",\"") + std::string(bytes, 'x') + '"';
    }
    return list + "]";
  };
  const auto rules = [](std::size_t items, const std::string& rule) {
    std::string list = "[";
    for (std::size_t i = 0; i < items; ++i) {
      list += (i == 0 ? "" : ",") + rule;
    }
    return list + "]";
  };
  std::string diamonds;  // 86 characters of 3 bytes: 258 bytes
  for (int i = 0; i < 86; ++i) {
    diamonds += "◇";
  }
  const std::string too_long_text = "invalid length 256, expected a string of at most 255 bytes";
  const std::string too_many = "invalid length 10001, expected a sequence of at most 10000 items";
  struct Case {
    std::string command;
    std::string key;  // the key that fails; empty when the call decodes
    std::string args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"get_organization_preview", "prefix", R"({"excluded":[],"prefix":)" + text(256) + "}",
       too_long_text},
      {"get_organization_preview", "", R"({"excluded":[],"prefix":)" + text(255) + "}", ""},
      // Bytes are counted, not characters.
      {"organize_files", "prefix", R"({"prefix":")" + diamonds + R"(","excluded":[]})",
       "invalid length 258, expected a string of at most 255 bytes"},
      {"organize_files", "prefix", R"({"prefix":)" + text(10 << 20) + R"(,"excluded":[]})",
       "invalid length 10485760, expected a string of at most 255 bytes"},
      {"organize_today_files", "todayPrefix",
       R"({"todayPrefix":)" + text(256) + R"(,"folderName":"f","excluded":[]})", too_long_text},
      {"organize_today_files", "folderName",
       R"({"todayPrefix":"▶","folderName":)" + text(256) + R"(,"excluded":[]})", too_long_text},
      {"get_classification_preview", "rules",
       R"({"prefix":"◇","excluded":[],"rules":[{"name":)" + text(256) +
           R"(,"extensions":["html"]}]})",
       too_long_text},
      {"classify_folders", "rules",
       R"({"prefix":"◇","excluded":[],"rules":[{"name":"W","extensions":)" + texts(1, 256) + "}]}",
       too_long_text},
      {"classify_folders", "rules",
       R"({"prefix":"◇","excluded":[],"rules":[{"name":"W","extensions":)" + texts(10001, 1) +
           "}]}",
       too_many},
      {"get_classification_preview", "",
       R"({"prefix":"◇","excluded":[],"rules":[{"name":)" + text(255) + R"(,"extensions":)" +
           texts(10000, 255) + "}]}",
       ""},
      {"classify_folders", "rules",
       R"({"prefix":"◇","excluded":[],"rules":)" + rules(10001, R"({"name":"W","extensions":[]})") +
           "}",
       too_many},
      {"get_classification_preview", "",
       R"({"prefix":"◇","excluded":[],"rules":)" + rules(10000, R"({"name":"W","extensions":[]})") +
           "}",
       ""},
      {"delete_new_folders", "excluded", R"({"excluded":)" + texts(10001, 1) + "}", too_many},
      {"delete_duplicate_files", "excluded", R"({"excluded":)" + texts(2, 65537) + "}",
       "invalid length 65537, expected a string of at most 65536 bytes"},
      {"delete_duplicate_files", "", R"({"excluded":)" + texts(10000, 1) + "}", ""},
      // The first bad key is the one named, in decoding order.
      {"get_organization_preview", "prefix",
       R"({"excluded":)" + texts(10001, 1) + R"(,"prefix":)" + text(256) + "}", too_long_text},
  };
  for (const Case& c : cases) {
    auto result = call(c.command, c.args);
    ASSERT_TRUE(result.has_value()) << c.command;
    if (c.key.empty()) {
      EXPECT_TRUE(result->has_value()) << c.command << ": " << result->error();
    } else {
      EXPECT_EQ(result->has_value() ? std::string("(success)") : result->error(),
                "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.reason)
          << c.command << " " << c.key;
    }
  }
  // Nothing on the Desktop changed: every refused call stopped before its
  // command ran, and the others were previews or found nothing to delete.
  EXPECT_EQ(tidex_test::names_in(home.desktop()), (std::vector<std::string>{"a.pdf", "site"}));
  EXPECT_EQ(tidex_test::names_in(home.at("site")), (std::vector<std::string>{"index.html"}));
}

// The argument text as a whole has a cap, checked before it is parsed: past
// it, a call is refused even where each argument is within its own bounds
// (300 exclusions of 60,000 bytes), and even when it is no JSON at all.
TEST_F(Bridge, ArgumentTextsPastTheCapAreRefusedBeforeParsing) {
  home.file("a.pdf");
  const auto exclusions = [](std::size_t bytes) {
    const std::string head = R"({"prefix":"◇","excluded":[)";
    std::string text = head;
    const std::size_t item = 60'000;
    while (text.size() + item + 4 < bytes) {
      text += (text.size() == head.size() ? "\"" : ",\"") + std::string(item, 'x') + '"';
    }
    text += (text.size() == head.size() ? "\"" : ",\"");
    text += std::string(bytes - text.size() - 3, 'y') + "\"]}";
    return text;
  };
  struct Case {
    std::string what;
    std::string name;
    std::string args;
  };
  const std::size_t cap = kMaxArgumentsBytes;
  const std::vector<Case> cases = {
      {"17 MiB of exclusions", "organize_files", exclusions(cap + (1 << 20))},
      {"one byte past the cap", "get_organization_preview", exclusions(cap + 1)},
      {"no JSON", "organize_today_files", std::string(cap + 1, '{')},
      {"nested past the depth limit", "classify_folders", std::string(cap + 1, '[')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.args.size(), cap);
    EXPECT_EQ(failure(c.name, c.args),
              "invalid args for command `" + c.name + "`: longer than 16777216 bytes");
  }
  EXPECT_EQ(tidex_test::names_in(home.desktop()), std::vector<std::string>{"a.pdf"});
  EXPECT_EQ(state.history.size(), 0u);
  // A name that is no command is not handled, whatever its arguments.
  EXPECT_FALSE(call("Organize_files", std::string(cap + 1, ' ')).has_value());

  // At the cap the call runs: every exclusion is within its bounds.
  const std::string at_cap = exclusions(cap);
  ASSERT_EQ(at_cap.size(), cap);
  auto moved = call("organize_files", at_cap);
  ASSERT_TRUE(moved && *moved) << (moved ? moved->error() : "not handled");
  EXPECT_EQ(**moved, "1");
}

TEST_F(Bridge, DecodingFailuresNameTheFirstBadKey) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"organize_files", "{}",
       "invalid args `prefix` for command `organize_files`: command organize_files missing "
       "required key prefix"},
      {"delete_new_folders", "{}",
       "invalid args `excluded` for command `delete_new_folders`: command delete_new_folders "
       "missing required key excluded"},
      {"organize_today_files", R"({"todayPrefix":"▶","excluded":[]})",
       "invalid args `folderName` for command `organize_today_files`: command "
       "organize_today_files missing required key folderName"},
      {"get_organization_preview", R"({"prefix":5,"excluded":7})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: integer "
       "`5`, expected a string"},
      {"organize_files", R"({"prefix":"◇","excluded":null})",
       "invalid args `excluded` for command `organize_files`: invalid type: null, expected a "
       "sequence"},
      {"delete_duplicate_files", R"({"excluded":[1.5]})",
       "invalid args `excluded` for command `delete_duplicate_files`: invalid type: floating "
       "point `1.5`, expected a string"},
      {"delete_duplicate_files", R"({"excluded":"abc"})",
       "invalid args `excluded` for command `delete_duplicate_files`: invalid type: string "
       "\"abc\", expected a sequence"},
      {"get_organization_preview", R"({"prefix":true})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: boolean "
       "`true`, expected a string"},
      {"get_organization_preview", R"({"prefix":-3})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: integer "
       "`-3`, expected a string"},
      {"get_organization_preview", R"({"prefix":[]})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: sequence, "
       "expected a string"},
      {"get_organization_preview", R"({"prefix":{}})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: map, "
       "expected a string"},
      {"get_organization_preview", R"({"prefix":2.0})",
       "invalid args `prefix` for command `get_organization_preview`: invalid type: floating "
       "point `2.0`, expected a string"},
      {"get_organization_preview", R"({"prefix":"a\"b"})",
       "invalid args `excluded` for command `get_organization_preview`: command "
       "get_organization_preview missing required key excluded"},
      {"delete_new_folders", R"({"excluded":["ok", "a\"b\n"]})", nullptr},
      {"get_classification_preview", R"({"prefix":"◇","excluded":[],"rules":[5]})",
       "invalid args `rules` for command `get_classification_preview`: invalid type: integer "
       "`5`, expected struct CategoryRule"},
      {"get_classification_preview", R"({"prefix":"◇","excluded":[],"rules":[{}]})",
       "invalid args `rules` for command `get_classification_preview`: missing field `name`"},
      {"classify_folders", R"({"prefix":"◇","excluded":[],"rules":[{"name":"W"}]})",
       "invalid args `rules` for command `classify_folders`: missing field `extensions`"},
      {"classify_folders",
       R"({"prefix":"◇","excluded":[],"rules":[{"name":"W","extensions":["a",3]}]})",
       "invalid args `rules` for command `classify_folders`: invalid type: integer `3`, "
       "expected a string"},
      {"classify_folders", R"({"prefix":"◇","excluded":[],"rules":[{"name":1}]})",
       "invalid args `rules` for command `classify_folders`: invalid type: integer `1`, "
       "expected a string"},
      {"classify_folders", R"({"prefix":"◇","excluded":[],"rules":{"name":"W"}})",
       "invalid args `rules` for command `classify_folders`: invalid type: map, expected a "
       "sequence"},
      {"organize_files", "not json",
       "invalid args `prefix` for command `organize_files`: command organize_files expected a "
       "value for key prefix but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    auto result = call(c.command, c.args);
    ASSERT_TRUE(result.has_value()) << c.command;
    if (c.error == nullptr) {
      EXPECT_TRUE(result->has_value()) << c.args;
    } else {
      EXPECT_EQ(result->has_value() ? std::string("(success)") : result->error(), c.error)
          << c.args;
    }
  }
  // A string in an error shows its escapes.
  EXPECT_EQ(failure("organize_files", R"({"prefix":"a\"b\n","excluded":"x\ty"})"),
            "invalid args `excluded` for command `organize_files`: invalid type: string "
            "\"x\\ty\", expected a sequence");
}

// A record list decodes by its record's table alone, whatever fields it
// declares: each checked by its type and bounds, kept when sent, missing
// ones refused unless optional, undeclared keys dropped.
TEST(CallArgumentsJson, RecordsDecodeByTheirTable) {
  using contract::Argument;
  using contract::Type;
  static constexpr std::array<std::string_view, 2> kSides{"left", "right"};
  static constexpr std::array<Argument, 4> kFields{{
      {"name", Type::kString, 4, 0},
      {"count", Type::kCount, 0, 0, true},
      {"done", Type::kBoolean, 0, 0, true},
      {"side", Type::kString, 5, 0, true, kSides},
  }};
  static constexpr contract::Record kEntry{"Entry", kFields};
  static constexpr Argument kList{"entries", Type::kRecordList, 0, 2, false, {}, &kEntry};
  const auto json_of = [](std::string_view args) {
    return CallArguments("probe:call", args).json(kList);
  };
  EXPECT_EQ(json_of(R"({"entries":[{"x":1,"name":"ab","count":3,"done":false},{"name":"c",)"
                    R"("side":"left"}]})")
                .value_or("(failure)"),
            R"([{"name":"ab","count":3,"done":false},{"name":"c","side":"left"}])");
  const struct {
    const char* args;
    const char* reason;
  } bad[] = {
      {R"({"entries":[{"count":1}]})", "missing field `name`"},
      {R"({"entries":[{"name":"abcde"}]})",
       "invalid length 5, expected a string of at most 4 bytes"},
      {R"({"entries":[{"name":"a","count":-1}]})", "invalid type: integer `-1`, expected a count"},
      {R"({"entries":[{"name":"a","count":1.5}]})",
       "invalid type: floating point `1.5`, expected a count"},
      {R"({"entries":[{"name":"a","done":null}]})", "invalid type: null, expected a boolean"},
      {R"({"entries":[{"name":"a","side":"up"}]})",
       "unknown variant `up`, expected one of `left`, `right`"},
      {R"({"entries":[[]]})", "invalid type: sequence, expected struct Entry"},
      {R"({"entries":[{"name":"a"},{"name":"b"},{"name":"c"}]})",
       "invalid length 3, expected a sequence of at most 2 items"},
      {R"({"entries":{}})", "invalid type: map, expected a sequence"},
      {R"({})", "command probe:call missing required key entries"},
  };
  for (const auto& c : bad) {
    const auto decoded = json_of(c.args);
    ASSERT_FALSE(decoded.has_value()) << c.args;
    EXPECT_EQ(decoded.error(),
              std::string("invalid args `entries` for command `probe:call`: ") + c.reason);
  }
}

TEST_F(Bridge, ArgumentsNestedTooDeepAreRefusedAtTheFirstKey) {
  home.file("a.pdf");
  const auto deep = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The argument object is one level; `x` adds the rest.
  const std::string too_deep = R"({"prefix":"◇","excluded":[],"x":)" + deep(128) + "}";
  const std::string far_too_deep = R"({"prefix":"◇","excluded":[],"x":)" + deep(200000) + "}";
  EXPECT_EQ(failure("organize_files", too_deep),
            "invalid args `prefix` for command `organize_files`: recursion limit exceeded");
  EXPECT_EQ(failure("organize_files", far_too_deep),
            "invalid args `prefix` for command `organize_files`: recursion limit exceeded");
  EXPECT_EQ(failure("delete_new_folders", R"({"excluded":)" + deep(200000) + "}"),
            "invalid args `excluded` for command `delete_new_folders`: recursion limit exceeded");
  EXPECT_EQ(failure("get_classification_preview",
                    R"({"prefix":"◇","excluded":[],"rules":[{"name":"W","extensions":)" +
                        deep(127) + "}]}"),
            "invalid args `prefix` for command `get_classification_preview`: recursion limit "
            "exceeded");
  // Nothing ran.
  EXPECT_TRUE(tidex_test::entry_exists(home.desktop() / "a.pdf"));
  // 128 levels are accepted.
  EXPECT_EQ(call("organize_files", R"({"prefix":"◇","excluded":[],"x":)" + deep(127) + "}")
                ->value_or("(failure)"),
            "1");
  EXPECT_TRUE(tidex_test::entry_exists(home.at("◇PDF/a.pdf")));
  // A command that decodes no key ignores its arguments, whatever they are.
  EXPECT_EQ(call("undo_last_operation", far_too_deep)->value_or("(failure)"), "1");
}

TEST_F(Bridge, EncodesCountsAndPreviewsInOrder) {
  home.file("b.pdf");
  home.file("site/index.html");
  EXPECT_EQ(call("get_organization_preview", R"({"prefix":"◇","excluded":[],"extra":1})")->value(),
            R"([{"filename":"b.pdf","target_dir":"◇PDF"}])");
  EXPECT_EQ(
      call("get_classification_preview",
           R"({"prefix":"◇","excluded":[],"rules":[{"extensions":["HTML"],"name":"Web","x":0}]})")
          ->value(),
      R"([{"folder_name":"site","category":"◇Web"}])");
  EXPECT_EQ(call("organize_files", R"({"prefix":"◇","excluded":[]})")->value(), "1");
  EXPECT_EQ(call("undo_last_operation", "{}")->value(), "1");
  EXPECT_EQ(call("undo_last_operation", R"({"ignored":true})")->error(),
            "元に戻す履歴がありません。");
  EXPECT_EQ(call("empty_recycle_bin", R"({"any":"thing"})")->value(), "0");
  EXPECT_EQ(call("delete_duplicate_files", R"({"excluded":[]})")->value(), "0");
}

TEST_F(Bridge, PreviewRepliesAreTheJsonOfTheirItems) {
  // Names and a prefix that need every kind of escape, and names that are
  // not Unicode; the reply must be the text that a JSON library writes for
  // the command's own items.
  std::vector<std::string> files = {"del\x7f.csv", "報告書.docx", "😀.PNG", "plain"};
  std::vector<std::string> folders = {"日本", "proj 1"};
#ifndef _WIN32
  // Characters that names may hold here but not on Windows.
  files.insert(files.end(), {"q\"uote.txt", "back\\slash.pdf", "new\nline.md", "ctl\x01\x1f.bin"});
  folders.insert(folders.end(), {"proj\"1", "tab\t"});
#endif
  if (!tidex_test::invalid_names_unavailable()) {
    // Ill-formed bytes here, an unpaired surrogate on Windows.
    files.insert(files.end(), {"bad\xed\xa0\x80.txt", "x.\xed\xa0\x80"});
    folders.push_back("p\xed\xa0\x80q");
  }
  for (const std::string& name : files) {
    home.file(name);
  }
  for (const std::string& name : folders) {
    home.file(name + "/a.txt");
  }
  // The prefix and the rule name become parts of target folder names, which
  // the previews check as the runs do: on Windows a backslash separates
  // names, so there they hold none.
  const std::string backslash = platform::kSeparator == '/' ? "\\" : "";
  const std::string prefix = "◇\"" + backslash + "\x01\n\x7f\xe2\x80\xa8";
  const std::string rule_name = "M\"" + backslash;
  using Json = nlohmann::ordered_json;
  const auto json_text = [](const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  const std::string args = R"({"excluded":[],"rules":[{"name":)" + json_text(rule_name) +
                           R"(,"extensions":["txt"]}],"prefix":)" + json_text(prefix) + "}";

  const auto file_items = commands::get_organization_preview(os, prefix, {});
  Json file_list = Json::array();
  for (const auto& item : file_items.value()) {
    file_list.push_back(Json{{"filename", item.filename}, {"target_dir", item.target_dir}});
  }
  ASSERT_EQ(file_list.size(), files.size());
  EXPECT_EQ(call("get_organization_preview", args)->value(), json_text(file_list));

  const std::vector<commands::CategoryRule> rules = {{rule_name, {"txt"}}};
  const auto folder_items = commands::get_classification_preview(os, prefix, {}, rules);
  Json folder_list = Json::array();
  for (const auto& item : folder_items.value()) {
    folder_list.push_back(Json{{"folder_name", item.folder_name}, {"category", item.category}});
  }
  ASSERT_EQ(folder_list.size(), folders.size());
  EXPECT_EQ(call("get_classification_preview", args)->value(), json_text(folder_list));

  // An empty preview is an empty array.
  for (const std::string& name : folders) {
    std::filesystem::remove_all(home.at(name));
  }
  EXPECT_EQ(call("get_classification_preview", args)->value(), "[]");
}

// The items of a preview's reply, sorted, with the reply checked to be the
// text a JSON library writes for them.
std::vector<std::pair<std::string, std::string>> reply_items(const std::string& reply,
                                                             const char* first,
                                                             const char* second) {
  using Json = nlohmann::ordered_json;
  const Json parsed = Json::parse(reply);
  EXPECT_EQ(parsed.dump(-1, ' ', false, Json::error_handler_t::replace), reply);
  std::vector<std::pair<std::string, std::string>> items;
  for (const Json& item : parsed) {
    EXPECT_EQ(item.size(), 2u) << item.dump();
    items.emplace_back(item.at(first).get<std::string>(), item.at(second).get<std::string>());
  }
  std::sort(items.begin(), items.end());
  return items;
}

TEST_F(Bridge, PreviewRepliesOfOddNamesHoldTheirTexts) {
  // What each reply must hold, worked out from the names alone: a file
  // whose name is not UTF-8 shows as "unknown", its folder from the
  // extension when that is UTF-8; a folder shows its name with each
  // ill-formed part as U+FFFD.
  std::string long_text;
  while (long_text.size() + 3 + 4 <= 255) {
    long_text += "報";
  }
  std::vector<std::string> files = {"plain.pdf", std::string(251, 'a') + ".pdf", long_text + ".txt",
                                    "unknown", "\xEF\xBF\xBD.md"};
  std::vector<std::string> folders = {"日本", std::string(255, 'f')};
#ifndef _WIN32
  files.insert(files.end(), {"q\"uote\\.csv", "ctl\x01\x1f\x7f\t.bin", "new\nline"});
  folders.insert(folders.end(), {"q\"\\", "c\x01\x1f\n"});
#endif
  if (!tidex_test::invalid_names_unavailable()) {
    files.insert(files.end(), {"bad\xFF.txt", "x.\xED\xA0\x80", std::string(250, 'b') + "\xFF.md",
                               "\xC0\xAF", "cut\xE3\x81"});
    folders.insert(folders.end(), {"p\xED\xA0\x80q", "\xE3\x81", std::string(254, 'g') + "\xFF"});
  }
  for (const std::string& name : files) {
    home.file(name);
  }
  for (const std::string& name : folders) {
    home.file(name + "/a.txt");
  }

  std::vector<std::pair<std::string, std::string>> expected_files;
  for (const std::string& name : files) {
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    if (!commands::is_valid_utf8(extension)) {
      extension.clear();
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    expected_files.emplace_back(commands::is_valid_utf8(name) ? name : "unknown",
                                "◇" + (extension.empty() ? "NO_EXTENSION" : extension));
  }
  std::sort(expected_files.begin(), expected_files.end());
  const auto organize = call("get_organization_preview", R"({"prefix":"◇","excluded":[]})");
  ASSERT_TRUE(organize && *organize) << (organize ? organize->error() : "");
  EXPECT_EQ(reply_items(**organize, "filename", "target_dir"), expected_files);

  std::vector<std::pair<std::string, std::string>> expected_folders;
  for (const std::string& name : folders) {
    expected_folders.emplace_back(commands::lossy_utf8(name), "◇M");
  }
  std::sort(expected_folders.begin(), expected_folders.end());
  const std::string rules = R"("rules":[{"name":"M","extensions":["TXT"]}])";
  const auto classify =
      call("get_classification_preview", R"({"prefix":"◇","excluded":[],)" + rules + "}");
  ASSERT_TRUE(classify && *classify) << (classify ? classify->error() : "");
  EXPECT_EQ(reply_items(**classify, "folder_name", "category"), expected_folders);

  // A prefix that holds U+FFFD begins the text of a folder whose name
  // begins with ill-formed bytes: that folder is left out.
  if (!tidex_test::invalid_names_unavailable()) {
    const auto replaced =
        call("get_classification_preview", R"({"prefix":"\uFFFD","excluded":[],)" + rules + "}");
    ASSERT_TRUE(replaced && *replaced) << (replaced ? replaced->error() : "");
    const auto items = reply_items(**replaced, "folder_name", "category");
    EXPECT_EQ(items.size(), folders.size() - 1);
    for (const auto& [folder_name, category] : items) {
      EXPECT_FALSE(folder_name.starts_with("\xEF\xBF\xBD")) << folder_name;
      EXPECT_EQ(category, "\xEF\xBF\xBDM");
    }
  }
}

// A command's failure reaches the reply as the text the user reads.
TEST_F(Bridge, CommandFailuresReplyWithTheirText) {
  home.file("a.txt");
  const auto snapshot = tidex_test::snapshot(home.home());
  // The preview refuses the prefix the run refuses, in the same words.
  EXPECT_EQ(failure("get_organization_preview", R"({"prefix":"../esc","excluded":[]})"),
            tidex_test::kInvalidName.text);
  EXPECT_EQ(failure("organize_files", R"({"prefix":"../esc","excluded":[]})"),
            tidex_test::kInvalidName.text);
  EXPECT_EQ(tidex_test::snapshot(home.home()), snapshot);
  EXPECT_EQ(failure("undo_last_operation", "{}"), "元に戻す履歴がありません。");

  faulty.fail({FaultPlatform::Call::kOpenTargetFolder, 0, home.at("◇TXT")},
              platform::OsError(tidex_test::kNoSpace.code));
  EXPECT_EQ(failure("organize_files", R"({"prefix":"◇","excluded":[]})"),
            tidex_test::kNoSpace.text);
  faulty.fail({FaultPlatform::Call::kEmptyTrash},
              platform::OsError(tidex_test::kNotFound.code, platform::ErrorKind::kProgramNotFound));
  EXPECT_EQ(failure("empty_recycle_bin", "{}"), "program not found");

  os.hide_desktop();
  EXPECT_EQ(failure("delete_new_folders", R"({"excluded":[]})"),
            "デスクトップディレクトリが見つかりません");
}

}  // namespace
}  // namespace tidex_lib
