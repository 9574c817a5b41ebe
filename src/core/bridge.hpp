#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_context.hpp"
#include "contract/commands.hpp"
#include "contract/limits.hpp"
#include "core/auto/organize_settings.hpp"
#include "core/state/app_state.hpp"

namespace tidex_lib {

namespace platform {
class Platform;
}

// The outcome of one handled call: the result value as JSON text, or the
// error text (plain text, not JSON) that the caller shows after "エラー: ".
using CallResult = std::expected<std::string, std::string>;

// The commands that dispatch runs, in the order tidex-cli lists them, each
// with its arguments in decoding order, as contract/contract.json declares
// them. They live as long as the program.
std::span<const contract::Command> command_table();

// The longest argument text, in bytes, that a call may carry (the
// contract's limit argumentBytes, 16 MiB): far more than any call the page
// makes needs, and far less than what the bounds of the separate arguments
// add up to (10,000 exclusions of 64 KiB). A longer one is refused before
// anything of it is parsed or copied.
inline constexpr std::size_t kMaxArgumentsBytes = contract::limits::kArgumentBytes;

// The failure text of a call of `name` whose argument text is longer than
// kMaxArgumentsBytes: "invalid args for command `{name}`: longer than
// 16777216 bytes".
std::string arguments_too_long(std::string_view name);

// Runs the command `name` with the JSON object `args_json` as its arguments.
// Returns nothing when `name` is not one of command_table() (compared
// exactly); the caller then answers "Command {name} not found". Otherwise
// an argument text longer than kMaxArgumentsBytes fails with
// arguments_too_long, and the command does not run; else the
// call has run: arguments are decoded in the command's order and the first bad
// one fails with "invalid args `{key}` for command `{name}`: {reason}" before
// the command runs. A text longer than its argument's max_bytes, a list with
// more than max_items items or an item of a string list longer than
// max_bytes is bad, with the reason "invalid length {N}, expected {what}". Arguments nested deeper
// than kMaxJsonDepth levels (json_input.hpp) fail so, with the reason "recursion limit exceeded",
// at the first key the command decodes. Never throws.
std::optional<CallResult> dispatch(state::AppState& state, std::string_view name,
                                   std::string_view args_json);

// The same, with the operating-system layer given by the caller (tests).
std::optional<CallResult> dispatch(platform::Platform& os, state::AppState& state,
                                   std::string_view name, std::string_view args_json);

// The same, watched by `run`: the moving and deleting commands report their
// progress to it and stop between two entries when it asks them to (what a
// stopped command returns is in its own header).
std::optional<CallResult> dispatch(platform::Platform& os, state::AppState& state, RunContext& run,
                                   std::string_view name, std::string_view args_json);

// Decodes the settings of automatic organising from the JSON object
// `args_json`, for the call `command` (`tidex-cli watch`, the program's
// auto:configure): `prefix` and `excluded` as organize_files decodes them
// (both required), then `settleMs`, when present, a whole number of
// milliseconds from 0 to kMaxSettle (nothing otherwise). A prefix
// that makes no single folder name on the Desktop (one holding a path
// separator or NUL, as "../x") is refused here rather than at every arrival.
// Other keys are left to the caller. Fails with the text of the first bad
// argument, as a command's bad argument reads, named for `command`.
std::expected<auto_organize::OrganizeSettings, std::string> decode_organize_settings(
    platform::Platform& os, std::string_view command, std::string_view args_json);

// The arguments of one call, decoded as dispatch decodes a command's: each
// by its contract::Argument (key, type and bounds), in the order the caller
// asks for them. A bad or missing one fails with the text "invalid args
// `{key}` for command `{call}`: {reason}", with the reasons dispatch gives;
// a string argument with `values` holds one of them, or fails with the
// reason "unknown variant `{text}`, expected one of `a`, `b`". For the
// shell's facilities, which share the commands' decoding.
class CallArguments {
 public:
  // The JSON object `args_json` of the call named `call`.
  CallArguments(std::string_view call, std::string_view args_json);
  ~CallArguments();
  CallArguments(const CallArguments&) = delete;
  CallArguments& operator=(const CallArguments&) = delete;

  std::expected<std::string, std::string> text(const contract::Argument& argument) const;
  std::expected<std::vector<std::string>, std::string> texts(
      const contract::Argument& argument) const;
  std::expected<bool, std::string> boolean(const contract::Argument& argument) const;
  std::expected<std::uint64_t, std::string> count(const contract::Argument& argument) const;
  // The text, or `fallback` when the key is missing (the arguments an object).
  std::expected<std::string, std::string> text_or(const contract::Argument& argument,
                                                  std::string fallback) const;
  // The argument of any type, checked as above, given back as JSON text:
  // a record (an item of a record list) holds the fields its record declares
  // that the call sent, and no other keys. A record that is not an object
  // fails with the reason "invalid type: {what}, expected struct {Record}",
  // one without a field it must have with "missing field `{key}`", a count
  // that is no non-negative integer with "invalid type: {what}, expected a
  // count".
  std::expected<std::string, std::string> json(const contract::Argument& argument) const;

 private:
  struct Parsed;
  std::string call_;
  std::unique_ptr<Parsed> parsed_;
};

// `text` as a JSON string, the form in which replies carry error texts.
std::string json_string(std::string_view text);

// The failure text for a name that no handler knows.
std::string command_not_found(std::string_view name);

}  // namespace tidex_lib
