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

// Organising the Desktop's loose files into one folder per extension.
namespace tidex_lib::commands {

// One planned move: the file's name ("unknown" when it is not valid UTF-8)
// and the name of the extension folder it would go to.
struct OrganizationPreviewItem {
  std::string filename;
  std::string target_dir;
};

// The extension folder for a lower-cased extension: `prefix` + the extension
// upper-cased (full case mapping), or `prefix` + "NO_EXTENSION" when empty.
std::string extension_folder_name(const std::string& prefix, const std::string& lowered_extension);

// The files that organising would move, in listing order, with their target
// folders: every file not excluded, except shortcuts, the Desktop folder's
// own settings file, downloads in progress and lock files, and the files
// beside them (organize/selection.hpp). Changes nothing. Fails with the
// Desktop's or the listing's error, and, as organising does, with
// kInvalidName at the first file whose target folder name is no single name
// on the Desktop (a prefix such as "../x").
Result<std::vector<OrganizationPreviewItem>> get_organization_preview(
    platform::Platform& os, const std::string& prefix, const std::vector<std::string>& excluded);

// The same preview item by item as the listing goes on, for a caller that
// writes it out: `show(filename, target_dir)` for each. Nothing is kept.
Result<void> show_organization_preview(platform::Platform& os, const std::string& prefix,
                                       const std::vector<std::string>& excluded,
                                       const PreviewSink& show);

// Moves each selected file into its extension folder (created when missing),
// a taken name getting a time suffix, and records the moves as one batch in
// the history. Returns the number moved. The Desktop's entries are listed
// first, then gone through under `run`'s watch (their number is its total);
// a run stopped between two of them records and returns the moves made up
// to there. Every move is made relative to the Desktop opened once; a
// target that is not a real folder of the Desktop's owner on its volume
// fails the run with kRefusedTarget. An entry gone by the time it is moved
// is passed over and not counted. A run that fails part-way records the
// moves it made as one batch, tells `run` (recorded_before_failure), then
// returns its error.
Result<std::uint64_t> organize_files(platform::Platform& os, state::AppState& state,
                                     const std::string& prefix,
                                     const std::vector<std::string>& excluded,
                                     RunContext& run = unwatched_run());

// What organising named files did: the number moved, and the failure of
// each file that could not be moved (the others went on).
struct NamedFilesOrganized {
  std::uint64_t moved = 0;
  std::optional<std::uint64_t> record;  // the history's record of the moves, when one was made
  std::vector<Result<void>::error_type> failures;
  std::vector<NativeName> failed;  // failed[i] is the name whose move failed with failures[i]
};

// Organises only the entries called `names` directly on `desktop`, a
// Desktop opened before (the one a watch pinned: the moves go there, whatever
// the configured Desktop has come to be), each taken or passed over by the
// same selection as organize_files (a name that is gone, a folder, a
// shortcut, the folder's settings file, a download in progress or lock
// file, or an excluded entry stays) and moved the same way. Which files
// stand beside a download or lock file only the listing tells: the caller,
// which follows the Desktop, passes none of them. A failed move is kept in
// `failures` and the other names go on. The moves are recorded as one batch
// of `origin`.
Result<NamedFilesOrganized> organize_named_files(
    platform::Platform& os, state::AppState& state,
    std::shared_ptr<const platform::FolderHandle> desktop, const std::string& prefix,
    const std::vector<std::string>& excluded, const std::vector<NativeName>& names,
    state::BatchOrigin origin);

}  // namespace tidex_lib::commands
