/*
 * Lists or deletes the Desktop's empty folders whose names contain kNewFolderName. Preview and
 * deletion share is_new_folder for the name and is_empty_folder for the contents, and the deletion
 * asks both again at each visit, so a folder filled since the listing stays. An error while
 * reading or removing a chosen folder ends the walk instead of being passed over.
 */
#include "core/commands/new_folders.hpp"

#include <unordered_set>

#include "base/unicode.hpp"

namespace tidex_lib::commands {
namespace {

// Whether `folder` holds no entry at all.
Result<bool> is_empty_folder(platform::Platform& os, const std::filesystem::path& folder) {
  auto listing = os.list(folder);
  if (!listing) {
    return std::unexpected(CommandError::system(listing.error(), folder));
  }
  // One step is enough, however large the folder. A failed step is an error, while a step that
  // succeeds without an entry means that the folder is empty.
  auto first = (*listing)->next();
  if (!first) {
    return std::unexpected(CommandError::system(first.error(), folder));
  }
  return !first->has_value();
}

// Whether the entry qualifies by kind, exclusion and name.
bool is_new_folder(const FolderEntry& entry, const std::vector<std::string>& excluded) {
  return is_candidate(entry, platform::EntryKind::kFolder, excluded) &&
         is_unicode_name(entry.name) &&
         name_text(entry.name).find(kNewFolderName) != std::string::npos;
}

}  // namespace

Result<std::vector<platform::NativeName>> preview_new_folders(
    platform::Platform& os, const std::vector<std::string>& excluded) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  std::vector<platform::NativeName> names;
  auto listed = for_each_entry(os, *desktop, [&](FolderEntry& entry) -> Result<void> {
    if (!is_new_folder(entry, excluded)) {
      return {};
    }
    auto empty = is_empty_folder(os, entry.path());
    // One unreadable folder fails the whole preview; no partial list is returned.
    if (!empty) {
      return std::unexpected(std::move(empty.error()));
    }
    if (*empty) {
      names.emplace_back(entry.name);
    }
    return {};
  });
  if (!listed) {
    return std::unexpected(std::move(listed.error()));
  }
  return names;
}

Result<std::uint64_t> delete_new_folders(platform::Platform& os,
                                         const std::vector<std::string>& excluded, RunContext& run,
                                         const std::vector<std::string>* only,
                                         state::DeletionBatch* deleted) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  // Started before the walk, so that it names the folders already removed even if a later one
  // fails.
  if (deleted) {
    *deleted = state::DeletionBatch(*desktop);
  }
  // A null `only` lets through each matching folder, an empty list none, so is_chosen looks at the
  // pointer first.
  const std::unordered_set<std::string> chosen =
      only ? std::unordered_set<std::string>(only->begin(), only->end())
           : std::unordered_set<std::string>();
  const auto is_chosen = [&](const FolderEntry& entry) {
    return is_new_folder(entry, excluded) && (!only || chosen.contains(name_text(entry.name)));
  };
  // The run's total: the empty ones as the listing finds them, as the
  // preview counts them.
  const auto removes = [&](const FolderEntry& entry) {
    if (!is_chosen(entry)) {
      return false;
    }
    auto empty = is_empty_folder(os, entry.path());
    // A folder that cannot be read is merely left out of the total here; the visit below returns
    // the error if it persists.
    return empty && *empty;
  };
  std::uint64_t count = 0;
  auto walked = for_each_listed_entry(
      os, *desktop, run, kNoSurvey, removes, [&](FolderEntry& entry) -> Result<void> {
        if (!is_chosen(entry)) {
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
        // Reached only for a folder just found empty. On failure the walk ends before the count
        // and the record change, so both cover only folders really removed.
        if (auto removed = os.remove_folder(path); !removed) {
          return std::unexpected(CommandError::system(removed.error(), path));
        }
        ++count;
        if (deleted) {
          deleted->add(entry.name);
        }
        return {};
      });
  // The error takes the place of the count, so after a failure only `deleted` tells what was
  // removed.
  if (!walked) {
    return std::unexpected(std::move(walked.error()));
  }
  return count;
}

}  // namespace tidex_lib::commands
