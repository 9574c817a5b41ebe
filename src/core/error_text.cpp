#include "core/error_text.hpp"

#include "platform/names.hpp"

namespace tidex_lib {
namespace {

// Why a target folder was refused, as the user reads it.
std::string_view refusal_text(platform::ErrorKind kind) {
  using platform::ErrorKind;
  switch (kind) {
    case ErrorKind::kTargetIsLink:
      return "リンクです";
    case ErrorKind::kTargetOtherOwner:
      return "別のユーザーのフォルダです";
    case ErrorKind::kTargetOtherVolume:
      return "別のドライブにあります";
    default:
      return "フォルダではありません";
  }
}

std::string system_error_text(const platform::OsError& error) {
  std::string text = platform::error_message(error);
  text += " (os error ";
  text += std::to_string(error.code);
  text += ')';
  return text;
}

}  // namespace

std::string error_text(const CommandError& error) {
  using Kind = CommandError::Kind;
  switch (error.kind) {
    case Kind::kNoDesktop:
      return "デスクトップディレクトリが見つかりません";
    case Kind::kNothingToUndo:
      return "元に戻す履歴がありません。";
    case Kind::kProgramNotFound:
      // The helper's absence is told as such, whatever code the search gave.
      return "program not found";
    case Kind::kClockBeforeEpoch:
      return "second time provided was later than self";
    case Kind::kBadArguments:
      if (error.argument && error.argument->key.empty()) {
        return "invalid args for command `" + error.argument->command +
               "`: " + error.argument->reason;
      }
      if (error.argument) {
        return "invalid args `" + error.argument->key + "` for command `" +
               error.argument->command + "`: " + error.argument->reason;
      }
      break;
    case Kind::kInvalidName:
      if (!error.os) {
        return "無効なファイル名";
      }
      break;
    case Kind::kRefusedTarget:
      // Named so that the user can find it: nothing was moved into it.
      return "移動先にできません: " + commands::path_text(error.path) + "（" +
             std::string(refusal_text(error.os ? error.os->kind : platform::ErrorKind::kOther)) +
             "）";
    case Kind::kDesktopChanged:
      return "記録したときと別のフォルダになっているため元に戻せません: " +
             commands::path_text(error.path);
    case Kind::kWatchedDesktopChanged:
      return "デスクトップが別のフォルダに変わったため監視をやめました: " +
             commands::path_text(error.path);
    case Kind::kNotFound:
    case Kind::kAlreadyExists:
    case Kind::kPermissionDenied:
    case Kind::kNoSpace:
    case Kind::kWatchLimit:
    case Kind::kSystem:
      break;
  }
  if (error.os) {
    if (!error.obstacle.empty()) {
      // The user has to find and clear that entry: it comes first.
      return commands::path_text(error.obstacle) + ": " + system_error_text(*error.os);
    }
    return system_error_text(*error.os);
  }
  // A kind that needs a system error but was made without one; not made by
  // the commands, named rather than left blank.
  return std::string(kind_name(error.kind));
}

}  // namespace tidex_lib
