#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/desktop.hpp"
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

// Deletes, permanently, each Desktop file (not excluded) with a copy name
// whose base file lies on the Desktop as a file at the moment it is visited
// and is another file than the copy (links followed). A copy that is a link
// is deleted as a link. A deletion that fails is passed over. Returns the
// number deleted.
// The Desktop's entries are listed first, then gone through under `run`'s
// watch (their number is its total); a run stopped between two of them
// returns the number deleted up to there.
Result<std::uint64_t> delete_duplicate_files(platform::Platform& os,
                                             const std::vector<std::string>& excluded,
                                             RunContext& run = unwatched_run());

}  // namespace tidex_lib::commands
