/*
 * Finds Desktop files whose names mark them as copies of another Desktop file, and either previews
 * or deletes them. Both entry points locate the Desktop, build one CopyNamePattern and put entries
 * through duplicate_copy, so they judge by the same tests. The preview gathers the copies first
 * and then compares contents, which can take long and be stopped. The deletion compares no
 * contents; it repeats the tests at each visit, because an earlier removal may have taken away a
 * base file.
 */
#include "core/commands/duplicates.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_set>

#include "base/unicode.hpp"
#include "core/commands/same_content.hpp"

namespace tidex_lib::commands {
namespace {

// Group 1 is the base part and group 2 the last extension, so a name without an extension never
// matches. Only the copy mark next to the extension is dropped: "a (1) (2).jpg" gives "a (1)" and
// ".jpg".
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
  // The matcher refers to the pattern, so it is declared after it and destroyed before it.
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
  // base_name takes a missing matcher to mean that no name is a copy name, so a failed compile
  // leads to no deletions.
  if (U_FAILURE(status)) {
    compiled_->matcher.reset();
  }
}

// Defined here because the header knows Compiled only as an incomplete type, which unique_ptr
// cannot delete.
CopyNamePattern::~CopyNamePattern() = default;

std::optional<std::string> CopyNamePattern::base_name(std::string_view name) {
  if (!compiled_->matcher || !may_be_copy_name(name)) {
    return std::nullopt;
  }
  // The matcher keeps a reference to this text instead of copying it, so it must be a named local
  // that lives until the groups are read. The one matcher is reused by each call, so two threads
  // must not share a CopyNamePattern.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::RegexMatcher& matcher = *compiled_->matcher;
  matcher.reset(text);
  UErrorCode status = U_ZERO_ERROR;
  if (!matcher.matches(status) || U_FAILURE(status)) {
    return std::nullopt;
  }
  // For "photo (1).jpg" this joins "photo" and ".jpg" to "photo.jpg". ICU calls do nothing once
  // status holds a failure, so one check after both is enough.
  icu::UnicodeString base = matcher.group(1, status);
  base.append(matcher.group(2, status));
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  std::string out;
  base.toUTF8String(out);
  return out;
}

// The tests that need only the entry and its name come first; the file system is asked only about
// names that match the pattern.
std::optional<DuplicateCopy> duplicate_copy(platform::Platform& os, CopyNamePattern& pattern,
                                            const std::filesystem::path& desktop,
                                            const FolderEntry& entry,
                                            const std::vector<std::string>& excluded) {
  if (!is_candidate(entry, platform::EntryKind::kFile, excluded)) {
    return std::nullopt;
  }
  if (!is_unicode_name(entry.name)) {
    return std::nullopt;
  }
  std::optional<std::string> base = pattern.base_name(name_text(entry.name));
  if (!base) {
    return std::nullopt;
  }
  std::filesystem::path base_path = desktop / native_name(*base);
  auto base_attributes = os.attributes(base_path);
  // A name alone proves nothing: "photo (1).jpg" without a "photo.jpg" beside it is kept, as is
  // one whose base cannot be queried.
  if (!base_attributes || base_attributes->kind != platform::EntryKind::kFile) {
    return std::nullopt;
  }
  // A copy that reaches the same file as its base (through a link or a
  // hard link) is no copy: deleting it could delete the only data.
  std::filesystem::path path = entry.path();
  // A failed check counts like the same file, so doubt keeps the entry.
  if (auto same = os.same_file(path, base_path); !same || *same) {
    return std::nullopt;
  }
  return DuplicateCopy{std::move(path), std::move(*base), std::move(base_path)};
}

Result<std::vector<DuplicatePreviewItem>> preview_duplicate_files(
    platform::Platform& os, const std::vector<std::string>& excluded, RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  CopyNamePattern pattern;
  // The two lists run in parallel: items[i] and copies[i] describe the same copy.
  std::vector<DuplicatePreviewItem> items;
  std::vector<DuplicateCopy> copies;
  auto listed = for_each_entry(os, *desktop, [&](FolderEntry& entry) -> Result<void> {
    if (auto copy = duplicate_copy(os, pattern, *desktop, entry, excluded)) {
      // The base name is copied here before the next statement moves the whole copy away.
      items.push_back(DuplicatePreviewItem{platform::NativeName(entry.name), copy->base_name});
      copies.push_back(std::move(*copy));
    }
    return {};
  });
  if (!listed) {
    return std::unexpected(std::move(listed.error()));
  }
  RunTracker tracker(run, copies.size());
  ContentComparer comparer;
  std::size_t compared = 0;
  for (; compared < copies.size(); ++compared) {
    if (tracker.stop_here()) {
      break;
    }
    const ContentComparison found =
        comparer.compare(os, copies[compared].path, copies[compared].base_path, tracker);
    // A comparison cut short is not counted, so its half-known item is dropped by the resize
    // below. With five copies and a stop during the third, compared is 2 and two items are
    // returned.
    if (found.stopped) {
      break;
    }
    items[compared].size = found.size.value_or(0);
    items[compared].same_content = found.same;
    tracker.step();
  }
  tracker.finish();
  items.resize(compared);
  return items;
}

Result<std::uint64_t> delete_duplicate_files(platform::Platform& os,
                                             const std::vector<std::string>& excluded,
                                             RunContext& run, const std::vector<std::string>* only,
                                             state::DeletionBatch* deleted) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  // Set before the walk, so that the names deleted so far are there even when the walk fails.
  if (deleted) {
    *deleted = state::DeletionBatch(*desktop);
  }
  CopyNamePattern pattern;
  // A null list means no restriction, while an empty one chooses nothing; is_chosen therefore
  // tests the pointer and not the set.
  const std::unordered_set<std::string> chosen =
      only ? std::unordered_set<std::string>(only->begin(), only->end())
           : std::unordered_set<std::string>();
  const auto is_chosen = [&](const FolderEntry& entry) {
    return !only || (is_unicode_name(entry.name) && chosen.contains(name_text(entry.name)));
  };
  // The run's total: the copies as the listing finds them, as the preview
  // counts them.
  const auto deletes = [&](const FolderEntry& entry) {
    return is_chosen(entry) && duplicate_copy(os, pattern, *desktop, entry, excluded).has_value();
  };
  std::uint64_t count = 0;
  auto walked = for_each_listed_entry(os, *desktop, run, kNoSurvey, deletes,
                                      [&](FolderEntry& entry) -> Result<void> {
                                        if (!is_chosen(entry)) {
                                          return {};
                                        }
                                        // With "a.txt", "a (1).txt" and "a (1) (1).txt", removing
                                        // "a (1).txt" first leaves the third without its base, so
                                        // this test now keeps it.
                                        const std::optional<DuplicateCopy> copy =
                                            duplicate_copy(os, pattern, *desktop, entry, excluded);
                                        // Counted and recorded only after the removal succeeded,
                                        // which keeps the count and the names in step.
                                        if (copy && os.remove_file(copy->path)) {
                                          ++count;
                                          if (deleted) {
                                            deleted->add(entry.name);
                                          }
                                        }
                                        return {};
                                      });
  if (!walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return count;
}

}  // namespace tidex_lib::commands
