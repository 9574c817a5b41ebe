#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// The name a new folder gets; a folder qualifies when its name contains it.
inline constexpr std::string_view kNewFolderName = "新しいフォルダー";

// Each Desktop folder that delete_new_folders would remove now, in listing
// order: the names as stored. Fails with the listing's error, or the error
// of reading a qualifying folder.
Result<std::vector<platform::NativeName>> preview_new_folders(
    platform::Platform& os, const std::vector<std::string>& excluded);

// Removes, permanently, each empty Desktop folder (not excluded) whose name
// contains "新しいフォルダー"; with `only`, just those whose names (as text)
// it lists, so that nothing that appeared since a preview is removed. A
// folder that holds anything is left alone. A removal that fails ends the
// run with its error. Returns the number removed.
// The Desktop's entries are listed first, then gone through under `run`'s
// watch (their number is its total); a run stopped between two of them
// returns the number removed up to there. With `deleted`, the names of the
// folders removed go there (in the order they went), the Desktop as their
// folder, however the run ends.
Result<std::uint64_t> delete_new_folders(platform::Platform& os,
                                         const std::vector<std::string>& excluded,
                                         RunContext& run = unwatched_run(),
                                         const std::vector<std::string>* only = nullptr,
                                         state::DeletionBatch* deleted = nullptr);

}  // namespace tidex_lib::commands
