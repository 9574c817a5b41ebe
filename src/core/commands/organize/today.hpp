#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

// Gathering the files modified today into one dated folder.
namespace tidex_lib::commands {

// The six digits of a date: year modulo 100, month and day, two each.
std::string date_tag(const platform::LocalDate& date);

// Moves every loose file modified at or after today's local midnight (not
// excluded, and not one that organising leaves on the Desktop: a shortcut,
// the folder's settings file, a file in use; organize/selection.hpp) into
// the Desktop folder `today_prefix` + date tag + "-" + `folder_name`, which
// is created even when no file qualifies.
// Records the moves as one batch when at least one file moved. Returns the
// number moved. The qualifying files are the total of `run`; a run stopped
// between two of them records and returns the moves made up to there.
// Every move is made relative to the Desktop opened once; a target that is
// not a real folder of the Desktop's owner on its volume fails the run with
// kRefusedTarget. An entry gone by the time it is moved is passed over and
// not counted. A run that fails part-way records the moves it made as one
// batch, tells `run` (recorded_before_failure), then returns its error.
Result<std::uint64_t> organize_today_files(platform::Platform& os, state::AppState& state,
                                           const std::string& today_prefix,
                                           const std::string& folder_name,
                                           const std::vector<std::string>& excluded,
                                           RunContext& run = unwatched_run());

}  // namespace tidex_lib::commands
