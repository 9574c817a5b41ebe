/*
 * Sorts the loose files of the Desktop into folders named after their extensions, either as a
 * preview or for real. Both public functions locate the Desktop first and return its error before
 * listing anything. They then pass a callback to one shared selection, so the preview and the run
 * apply the same filters and compute the same target folders. The run hands each file to a
 * RecordedMoves, which at the end passes the moves to the history in the application state.
 */
#include "commands/organize/organize.hpp"

#include <utility>

#include "commands/recorded_moves.hpp"
#include "commands/unicode.hpp"

namespace tidex_lib::commands {
namespace {

// One loose file that organising takes.
struct LooseFile {
  // Refers to the listing's own entry, so a LooseFile is used inside the callback and not stored.
  FolderEntry& entry;
  std::string lowered_extension;
  std::string target_dir;
};

// The selection shared by the preview and the run: files, not excluded, not
// shortcuts. Calls `take(const LooseFile&)` for each, in listing order, while
// the listing goes on.
template <class Take>
Result<void> select_loose_files(platform::Platform& os, const std::filesystem::path& desktop,
                                const std::string& prefix, const std::vector<std::string>& excluded,
                                Take&& take) {
  return for_each_entry(os, desktop, [&](FolderEntry& entry) -> Result<void> {
    if (!is_candidate(entry, platform::EntryKind::kFile, excluded)) {
      return {};
    }
    std::string lowered = lowered_extension(entry.name);
    if (is_shortcut_extension(lowered)) {
      return {};
    }
    // Built before the next line moves `lowered` away.
    std::string target_dir = extension_folder_name(prefix, lowered);
    LooseFile file{entry, std::move(lowered), std::move(target_dir)};
    return take(file);
  });
}

}  // namespace

// With the prefix "Files_", the extension "pdf" gives "Files_PDF" and an empty one gives
// "Files_NO_EXTENSION".
std::string extension_folder_name(const std::string& prefix, const std::string& lowered_extension) {
  if (lowered_extension.empty()) {
    return prefix + "NO_EXTENSION";
  }
  return prefix + to_upper(lowered_extension);
}

Result<std::vector<OrganizationPreviewItem>> get_organization_preview(
    platform::Platform& os, const std::string& prefix, const std::vector<std::string>& excluded) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  std::vector<OrganizationPreviewItem> items;
  auto selected =
      select_loose_files(os, *desktop, prefix, excluded, [&](LooseFile& file) -> Result<void> {
        // A name that is not valid Unicode still gets its item, shown as "unknown", so the preview
        // does not leave out a file that the run would take.
        std::string filename =
            is_unicode_name(file.entry.name) ? name_text(file.entry.name) : std::string("unknown");
        items.push_back({std::move(filename), file.target_dir});
        return {};
      });
  if (!selected) {
    return std::unexpected(std::move(selected.error()));
  }
  return items;
}

Result<std::uint64_t> organize_files(platform::Platform& os, state::AppState& state,
                                     const std::string& prefix,
                                     const std::vector<std::string>& excluded) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  RecordedMoves moves(os, *desktop);
  auto moved =
      select_loose_files(os, *desktop, prefix, excluded, [&](LooseFile& file) -> Result<void> {
        // The stem comes from the native name, not from display text; the extension is passed on
        // in its lowered form.
        const NameParts parts = split_name(file.entry.name);
        return moves.move(file.entry.path(), file.entry.name, file.target_dir, parts.stem,
                          native_name(file.lowered_extension));
      });
  if (!moved) {
    return std::unexpected(std::move(moved.error()));
  }
  return moves.record(state.history);
}

}  // namespace tidex_lib::commands
