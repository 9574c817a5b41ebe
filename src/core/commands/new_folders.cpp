#include "core/commands/new_folders.hpp"

#include "base/unicode.hpp"

namespace tidex_lib::commands {
namespace {

// Whether `folder` holds no entry at all.
Result<bool> is_empty_folder(platform::Platform& os, const std::filesystem::path& folder) {
  auto listing = os.list(folder);
  if (!listing) {
    return std::unexpected(CommandError::system(listing.error(), folder));
  }
  auto first = (*listing)->next();
  if (!first) {
    return std::unexpected(CommandError::system(first.error(), folder));
  }
  return !first->has_value();
}

}  // namespace

Result<std::uint64_t> delete_new_folders(platform::Platform& os,
                                         const std::vector<std::string>& excluded,
                                         RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  std::uint64_t count = 0;
  auto walked = for_each_listed_entry(os, *desktop, run, [&](FolderEntry& entry) -> Result<void> {
    if (!is_candidate(entry, platform::EntryKind::kFolder, excluded)) {
      return {};
    }
    if (!is_unicode_name(entry.name) ||
        name_text(entry.name).find(kNewFolderName) == std::string::npos) {
      return {};
    }
    const std::filesystem::path path = entry.path();
    auto empty = is_empty_folder(os, path);
    if (!empty) {
      return std::unexpected(std::move(empty.error()));
    }
    if (!*empty) {
      return {};
    }
    if (auto removed = os.remove_folder(path); !removed) {
      return std::unexpected(CommandError::system(removed.error(), path));
    }
    ++count;
    return {};
  });
  if (!walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return count;
}

}  // namespace tidex_lib::commands
