#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// Recognises copy names such as "報告書 - コピー.docx", "memo のコピー.txt"
// and "photo (1).jpg" (Unicode white space and digits) by their pattern,
// compiled once.
class CopyNamePattern {
 public:
  CopyNamePattern();
  ~CopyNamePattern();
  CopyNamePattern(const CopyNamePattern&) = delete;
  CopyNamePattern& operator=(const CopyNamePattern&) = delete;

  // For a copy name (valid UTF-8), the name of the file it was copied from
  // (base part + extension part); nothing when `name` is no copy name.
  std::optional<std::string> base_name(std::string_view name);

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// A copy that the duplicate removal deletes when it is visited: the copy's
// path, and its base file's name (text) and path.
struct DuplicateCopy {
  std::filesystem::path path;
  std::string base_name;
  std::filesystem::path base_path;
};

// The duplicate removal's tests for one listed Desktop entry, made now: a
// file (links followed), not excluded, with a valid Unicode copy name whose
// base file lies on the Desktop as a file and is another file than the copy
// (links followed). Nothing when the entry is no such copy.
std::optional<DuplicateCopy> duplicate_copy(platform::Platform& os, CopyNamePattern& pattern,
                                            const std::filesystem::path& desktop,
                                            const FolderEntry& entry,
                                            const std::vector<std::string>& excluded);

// One copy of a duplicate preview.
struct DuplicatePreviewItem {
  platform::NativeName name;  // the copy's name as stored
  std::string base;           // its base file's name
  std::uint64_t size = 0;     // the copy's size in bytes (0 when it cannot be read)
  bool same_content = false;  // the copy's size and bytes equal its base file's
};

// Each Desktop file that delete_duplicate_files would delete now, in listing
// order, with its contents compared with its base file's (same_content.hpp:
// a copy that cannot be read counts as different). The copies are found
// first, then compared under `run`'s watch (their number is its total); a
// run stopped in between returns the copies compared up to there. Fails
// with the listing's error.
Result<std::vector<DuplicatePreviewItem>> preview_duplicate_files(
    platform::Platform& os, const std::vector<std::string>& excluded,
    RunContext& run = unwatched_run());

// Deletes, permanently, each Desktop file that duplicate_copy finds to be a
// copy at the moment it is visited; with `only`, just those whose names (as
// text) it lists, so that nothing that appeared since a preview is deleted.
// A copy that is a link is deleted as a link. A deletion that fails is
// passed over. Returns the number deleted.
// The Desktop's entries are listed first, then gone through under `run`'s
// watch (their number is its total); a run stopped between two of them
// returns the number deleted up to there. With `deleted`, the names of the
// entries deleted go there (in the order they went), the Desktop as their
// folder, however the run ends.
Result<std::uint64_t> delete_duplicate_files(platform::Platform& os,
                                             const std::vector<std::string>& excluded,
                                             RunContext& run = unwatched_run(),
                                             const std::vector<std::string>* only = nullptr,
                                             state::DeletionBatch* deleted = nullptr);

}  // namespace tidex_lib::commands
