/*
 * Empties or measures the platform's trash and turns the result into a byte count. When emptying
 * gives no count of its own, the helper's text output is parsed instead, and text that is not a
 * plain number counts as 0, not as an error.
 */
#include "core/commands/recycle_bin.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>
#include <string>

#include "base/unicode.hpp"

namespace tidex_lib::commands {
namespace {

// `text` without Unicode white space at either end.
std::string trim_white_space(std::string_view text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0;
  // Steps by whole code points, so a surrogate pair is never split; text that is all white space
  // ends with start at the length and gives an empty string.
  while (start < unicode.length() && u_isUWhiteSpace(unicode.char32At(start))) {
    start = unicode.moveIndex32(start, 1);
  }
  int32_t end = unicode.length();
  while (end > start) {
    const int32_t previous = unicode.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(unicode.char32At(previous))) {
      break;
    }
    end = previous;
  }
  std::string out;
  unicode.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

}  // namespace

Result<std::uint64_t> empty_recycle_bin(platform::Platform& os, RunContext& run,
                                        state::DeletionBatch* deleted) {
  auto emptied = os.empty_trash(run);
  if (!emptied) {
    return std::unexpected(CommandError::system(emptied.error()));
  }
  // Filled before the size is worked out, so the removed entries are reported even when the byte
  // count comes out as 0. A failed emptying has returned above and adds nothing.
  if (deleted) {
    for (const std::filesystem::path& from : emptied->removed) {
      deleted->add(from.parent_path(), from.filename().native());
    }
  }
  if (emptied->bytes) {
    return *emptied->bytes;
  }
  return parse_recycle_bin_output(emptied->helper_output);
}

Result<platform::TrashSize> measure_recycle_bin(platform::Platform& os) {
  auto size = os.measure_trash();
  if (!size) {
    return std::unexpected(CommandError::system(size.error()));
  }
  return *size;
}

std::uint64_t parse_recycle_bin_output(std::string_view output) {
  const std::string trimmed = trim_white_space(lossy_utf8(output));
  std::string_view digits = trimmed;
  // One leading plus is accepted: "+42" gives 42, while "+" alone, "++1" and "-5" give 0.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    return 0;
  }
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return 0;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, digit 5 passes and gives exactly kMax; digit 6 lowers the limit to
    // 1844674407370955160, so the result is 0.
    if (value > (kMax - digit) / 10) {
      return 0;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace tidex_lib::commands
