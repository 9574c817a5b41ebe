#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

// Classifying project folders into category folders by extension rules.
namespace tidex_lib::commands {

// A rule: folders holding a file with one of `extensions` (without the dot,
// compared case-insensitively) belong to the category `name`.
struct CategoryRule {
  std::string name;
  std::vector<std::string> extensions;
};

// One planned move: the folder's name as text (ill-formed UTF-8 replaced) and
// the category folder it would go to.
struct ClassificationPreviewItem {
  std::string folder_name;
  std::string category;
};

// The folders that classifying would move (folders not excluded whose names
// do not begin with `prefix`), in listing order, with their categories.
// Changes nothing. Fails as classifying does: with kInvalidName when there is
// a folder to move and a category name the rules give is no single name on
// the Desktop.
Result<std::vector<ClassificationPreviewItem>> get_classification_preview(
    platform::Platform& os, const std::string& prefix, const std::vector<std::string>& excluded,
    const std::vector<CategoryRule>& rules);

// The same preview item by item as the listing goes on, for a caller that
// writes it out: `show(folder_name, category)` for each. Nothing is kept.
Result<void> show_classification_preview(platform::Platform& os, const std::string& prefix,
                                         const std::vector<std::string>& excluded,
                                         const std::vector<CategoryRule>& rules,
                                         const PreviewSink& show);

// Moves each selected folder into its category folder (created when
// missing), a taken name getting a time suffix, and records the moves as one
// batch. Returns the number moved. The
// Desktop's entries are listed first, then gone through under `run`'s watch
// (their number is its total); a run stopped between two of them records
// and returns the moves made up to there. Every move is made relative to the
// Desktop opened once; a target that is not a real folder of the Desktop's
// owner on its volume fails the run with kRefusedTarget. An entry gone by
// the time it is moved is passed over and not counted. A run that fails
// part-way records the moves it made as one batch, tells `run`
// (recorded_before_failure), then returns its error.
Result<std::uint64_t> classify_folders(platform::Platform& os, state::AppState& state,
                                       const std::string& prefix,
                                       const std::vector<std::string>& excluded,
                                       const std::vector<CategoryRule>& rules,
                                       RunContext& run = unwatched_run());

}  // namespace tidex_lib::commands
