#pragma once

#include <cstdint>
#include <string_view>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// Empties the user's trash and returns the bytes it held just before: as
// the platform measured them, or as its helper program printed them (read by
// `parse_recycle_bin_output`). Fails with kind kProgramNotFound when the
// helper program is not found, else with the system's error.
// With `deleted`, where each entry removed stood before it was trashed goes
// there (as the platform tells it: on Linux from the trash's descriptions;
// the recycle bin through PowerShell tells none).
Result<std::uint64_t> empty_recycle_bin(platform::Platform& os, RunContext& run = unwatched_run(),
                                        state::DeletionBatch* deleted = nullptr);

// What the user's trash holds now, as empty_recycle_bin would find it:
// its entries and their bytes. Fails with the system's error when it cannot
// be measured.
Result<platform::TrashSize> measure_recycle_bin(platform::Platform& os);

// Reads the byte count that a trash-emptying helper program printed: the
// output trimmed of white space, an optional "+", then only the digits of a
// value that fits in 64 bits. Anything else reads as 0.
std::uint64_t parse_recycle_bin_output(std::string_view output);

}  // namespace tidex_lib::commands
