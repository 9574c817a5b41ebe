#pragma once

#include <cstdint>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// Takes the newest batch off the history and moves its entries back, first
// move first, under `run`'s watch (the batch's moves are its total), holding
// the history's lock throughout. Entries go back only into the Desktop the
// batch was recorded in, opened and compared with its recorded identity
// (kDesktopChanged when it is gone or another folder now, a link to one
// included), each move relative to that Desktop and to its target folder,
// opened without following a link (kRefusedTarget when a link or anything
// but a real folder of the Desktop's owner stands at a target's name). Each
// former place is told to `state.put_back` before its entry moves back. A
// record whose entry (or target folder) is gone is passed over. A run
// stopped between two moves, or ended by a failure, puts the moves not yet
// taken back (the failed one first) on the history as its newest batch, of
// the same origin, so the next undo finishes the job. Stopped, it returns
// the number moved back up to there; failed, the error (for a move: the
// entry's place and its former place as paths; when an entry stands at the
// former place, that place is the error's obstacle). Returns the number
// moved back; fails with kind kNothingToUndo when the history is empty. The
// records passed over because their entry was gone are told to
// `run.passed_over`, however the undo ends.
Result<std::uint64_t> undo_last_operation(platform::Platform& os, state::AppState& state,
                                          RunContext& run = unwatched_run());

}  // namespace tidex_lib::commands
