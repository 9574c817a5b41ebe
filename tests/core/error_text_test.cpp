// The texts the user reads for each kind of failure, and the kinds that the
// system's codes map to. Where the system's own message is part of the text,
// the expectation comes from this platform's test support (glibc's messages
// under LANG=C.UTF-8 here, wine's English ones on Windows).
#include "core/error_text.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/test_support.hpp"

namespace tidex_lib {
namespace {

namespace fs = std::filesystem;
using Kind = CommandError::Kind;
using platform::OsError;

TEST(ErrorText, EachKindReadsItsFixedText) {
  struct Case {
    std::string what;
    CommandError error;
    std::string text;
  };
  const fs::path desktop = tidex_test::name_path("Desktop");
  const fs::path file = desktop / tidex_test::name_path("a.txt");
  const fs::path moved = desktop / tidex_test::name_path("◇TXT/a.txt");
  const std::vector<Case> cases = {
      {"no Desktop", CommandError::of(Kind::kNoDesktop),
       "デスクトップディレクトリが見つかりません"},
      {"empty history", CommandError::of(Kind::kNothingToUndo), "元に戻す履歴がありません。"},
      {"an argument of the wrong type",
       CommandError::bad_argument("organize_files", "prefix",
                                  "invalid type: null, expected a string"),
       "invalid args `prefix` for command `organize_files`: invalid type: null, expected a "
       "string"},
      {"a missing argument",
       CommandError::bad_argument("classify_folders", "rules",
                                  "command classify_folders missing required key rules"),
       "invalid args `rules` for command `classify_folders`: command classify_folders missing "
       "required key rules"},
      {"arguments too long as a whole",
       CommandError::bad_argument("organize_files", "", "longer than 16777216 bytes"),
       "invalid args for command `organize_files`: longer than 16777216 bytes"},
      {"an empty name to move to", CommandError::of(Kind::kInvalidName, file), "無効なファイル名"},
      {"a target name the system refuses",
       [] {
         CommandError refused = CommandError::system(OsError(tidex_test::kInvalidName.code),
                                                     tidex_test::name_path("../escTXT"));
         refused.kind = Kind::kInvalidName;
         return refused;
       }(),
       tidex_test::kInvalidName.text},
      {"a missing entry", CommandError::system(OsError(tidex_test::kNotFound.code), file, moved),
       tidex_test::kNotFound.text},
      {"a file on the way",
       CommandError::system(OsError(tidex_test::kNotAFolder.code), file, moved),
       tidex_test::kNotAFolder.text},
      {"a taken name", CommandError::system(OsError(tidex_test::kFileExists.code), moved, file),
       tidex_test::kFileExists.text},
      // Only a move back that an entry stands in the way of names a path:
      // the one to clear.
      {"an entry where a move back must go",
       CommandError::blocked_move(OsError(tidex_test::kFileExists.code), moved,
                                  desktop / tidex_test::name_path("報告 書.txt")),
       std::string("Desktop") + platform::kSeparator +
           "報告 書.txt: " + tidex_test::kFileExists.text},
      {"refused access", CommandError::system(OsError(tidex_test::kAccessDenied.code), desktop),
       tidex_test::kAccessDenied.text},
      {"a full disk", CommandError::system(OsError(tidex_test::kNoSpace.code), moved),
       tidex_test::kNoSpace.text},
      {"no helper program",
       CommandError::system(
           OsError(tidex_test::kNotFound.code, platform::ErrorKind::kProgramNotFound)),
       "program not found"},
      {"a limit on watches",
       CommandError::system(
           OsError(tidex_test::kWatchLimit.code, platform::ErrorKind::kWatchLimit)),
       tidex_test::kWatchLimit.text},
      {"a clock before 1970", CommandError::of(Kind::kClockBeforeEpoch, file),
       "second time provided was later than self"},
      {"a failing device", CommandError::system(OsError(tidex_test::kIoError.code), desktop),
       tidex_test::kIoError.text},
      {"a busy entry", CommandError::system(OsError(tidex_test::kBusy.code), file),
       tidex_test::kBusy.text},
      {"another volume", CommandError::system(OsError(tidex_test::kCrossDevice.code), moved, file),
       tidex_test::kCrossDevice.text},
      {"a system failure without paths", CommandError::system(OsError(tidex_test::kIoError.code)),
       tidex_test::kIoError.text},
      // A refused target folder is named, with why it was refused; nothing
      // of the system's code is shown.
      {"a link where a target folder should be",
       CommandError::system(OsError(1, platform::ErrorKind::kTargetIsLink),
                            desktop / tidex_test::name_path("◇TXT")),
       "移動先にできません: Desktop" + std::string(1, platform::kSeparator) + "◇TXT（リンクです）"},
      {"a file where a target folder should be",
       CommandError::system(OsError(2, platform::ErrorKind::kTargetNotFolder),
                            tidex_test::name_path("◇PDF")),
       "移動先にできません: ◇PDF（フォルダではありません）"},
      {"another user's folder as a target",
       CommandError::system(OsError(3, platform::ErrorKind::kTargetOtherOwner),
                            tidex_test::name_path("◇PDF")),
       "移動先にできません: ◇PDF（別のユーザーのフォルダです）"},
      {"a target folder on another volume",
       CommandError::system(OsError(4, platform::ErrorKind::kTargetOtherVolume),
                            tidex_test::name_path("◇PDF")),
       "移動先にできません: ◇PDF（別のドライブにあります）"},
      {"a Desktop replaced since its moves", CommandError::of(Kind::kDesktopChanged, desktop),
       "記録したときと別のフォルダになっているため元に戻せません: Desktop"},
      {"a watched Desktop replaced", CommandError::of(Kind::kWatchedDesktopChanged, desktop),
       "デスクトップが別のフォルダに変わったため監視をやめました: Desktop"},
  };
  std::set<Kind> covered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_text(c.error), c.text);
    covered.insert(c.error.kind);
  }
  EXPECT_EQ(covered.size(), static_cast<std::size_t>(Kind::kSystem) + 1) << "a kind has no case";
}

TEST(ErrorText, SystemCodesMapToKinds) {
  struct Case {
    const tidex_test::Fault* fault;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {&tidex_test::kFileExists, Kind::kAlreadyExists},
      {&tidex_test::kNotFound, Kind::kNotFound},
      {&tidex_test::kNotAFolder, Kind::kNotFound},
      {&tidex_test::kAccessDenied, Kind::kPermissionDenied},
      {&tidex_test::kNoSpace, Kind::kNoSpace},
      {&tidex_test::kIoError, Kind::kSystem},
      {&tidex_test::kBusy, Kind::kSystem},
      {&tidex_test::kCrossDevice, Kind::kSystem},
      // Only the name check makes an invalid-name failure of this code.
      {&tidex_test::kInvalidName, Kind::kSystem},
  };
  for (const Case& c : cases) {
    const CommandError error = CommandError::system(OsError(c.fault->code));
    EXPECT_EQ(error.kind, c.kind) << c.fault->text;
    ASSERT_TRUE(error.os);
    EXPECT_EQ(error.os->code, c.fault->code);
  }
}

}  // namespace
}  // namespace tidex_lib
