#include "core/commands/duplicates.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "base/unicode.hpp"

namespace tidex_lib::commands {
namespace {

constexpr const char* kCopyNamePattern =
    "^(.*?)(?:\\s-\\sコピー|\\sのコピー|\\s\\(\\d+\\))(\\.[^.]+)$";

// Every copy name holds "コピー" or ")", so a name holding neither needs no
// match.
bool may_be_copy_name(std::string_view name) {
  return name.find(')') != std::string_view::npos || name.find("コピー") != std::string_view::npos;
}

}  // namespace

struct CopyNamePattern::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
  std::unique_ptr<icu::RegexMatcher> matcher;
};

CopyNamePattern::CopyNamePattern() : compiled_(std::make_unique<Compiled>()) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  // UNIX_LINES: only a line feed ends a line, for "." as for "$".
  compiled_->pattern.reset(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(kCopyNamePattern), UREGEX_UNIX_LINES, parse_error, status));
  if (U_SUCCESS(status)) {
    compiled_->matcher.reset(compiled_->pattern->matcher(status));
  }
  if (U_FAILURE(status)) {
    compiled_->matcher.reset();
  }
}

CopyNamePattern::~CopyNamePattern() = default;

std::optional<std::string> CopyNamePattern::base_name(std::string_view name) {
  if (!compiled_->matcher || !may_be_copy_name(name)) {
    return std::nullopt;
  }
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::RegexMatcher& matcher = *compiled_->matcher;
  matcher.reset(text);
  UErrorCode status = U_ZERO_ERROR;
  if (!matcher.matches(status) || U_FAILURE(status)) {
    return std::nullopt;
  }
  icu::UnicodeString base = matcher.group(1, status);
  base.append(matcher.group(2, status));
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  std::string out;
  base.toUTF8String(out);
  return out;
}

Result<std::uint64_t> delete_duplicate_files(platform::Platform& os,
                                             const std::vector<std::string>& excluded,
                                             RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  CopyNamePattern pattern;
  std::uint64_t count = 0;
  auto walked = for_each_listed_entry(os, *desktop, run, [&](FolderEntry& entry) -> Result<void> {
    if (!is_candidate(entry, platform::EntryKind::kFile, excluded)) {
      return {};
    }
    if (!is_unicode_name(entry.name)) {
      return {};
    }
    const std::optional<std::string> base = pattern.base_name(name_text(entry.name));
    if (!base) {
      return {};
    }
    const std::filesystem::path base_path = *desktop / native_name(*base);
    auto base_attributes = os.attributes(base_path);
    if (!base_attributes || base_attributes->kind != platform::EntryKind::kFile) {
      return {};
    }
    // A copy that reaches the same file as its base (through a link or a
    // hard link) is no copy: deleting it could delete the only data.
    const std::filesystem::path path = entry.path();
    if (auto same = os.same_file(path, base_path); !same || *same) {
      return {};
    }
    if (os.remove_file(path)) {
      ++count;
    }
    return {};
  });
  if (!walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return count;
}

}  // namespace tidex_lib::commands
