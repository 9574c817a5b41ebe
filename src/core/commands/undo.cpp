#include "core/commands/undo.hpp"

#include <utility>

namespace tidex_lib::commands {

Result<std::uint64_t> undo_last_operation(platform::Platform& os, state::AppState& state,
                                          RunContext& run) {
  const auto held = state.history.lock();
  const std::optional<state::BatchOrigin> origin = state.history.newest_origin(held);
  std::optional<state::MoveBatch> batch = state.history.take_newest(held);
  if (!batch) {
    return std::unexpected(CommandError::of(CommandError::Kind::kNothingToUndo));
  }
  // A stopped or failed undo puts the moves from `first` on, not yet taken
  // back, on the history as its newest batch, so the next undo goes on there.
  const auto keep_from = [&](state::MoveBatch::iterator first) {
    state.history.append(
        held,
        state::MoveBatch(std::make_move_iterator(first), std::make_move_iterator(batch->end())),
        *origin);
  };
  std::uint64_t count = 0;
  RunTracker tracker(run, batch->size());
  for (auto record_at = batch->begin(); record_at != batch->end(); ++record_at) {
    if (tracker.stop_here()) {
      keep_from(record_at);
      break;
    }
    tracker.step();
    const state::MoveRecord& record = *record_at;
    // Told before the move, so that whoever watches the former folder knows
    // the entry when its arrival is seen.
    state.put_back.add(record.former_path);
    // Nearly every entry still stands where it was moved and its former
    // folder still exists: one rename takes it back. A failed rename had no
    // effect, and only then are the entry and the folder looked at.
    auto moved = os.rename_no_replace(record.new_path, record.former_path);
    if (moved) {
      ++count;
      continue;
    }
    // A moved link whose target is gone still stands at its new place and
    // goes back, so its presence is read without following it.
    if (!os.entry_exists(record.new_path)) {
      continue;
    }
    const std::filesystem::path parent = record.former_path.parent_path();
    if (!parent.empty() && !os.attributes(parent)) {
      if (auto created = os.create_folders(parent); !created) {
        const CommandError failure = CommandError::system(created.error(), parent);
        keep_from(record_at);
        return std::unexpected(failure);
      }
      moved = os.rename_no_replace(record.new_path, record.former_path);
    }
    if (!moved) {
      const platform::OsError& error = moved.error();
      // Something new stands at the former place: the user is told which
      // entry it is, to move it aside and undo again.
      const CommandError failure =
          error.kind == platform::ErrorKind::kAlreadyExists
              ? CommandError::blocked_move(error, record.new_path, record.former_path)
              : CommandError::system(error, record.new_path, record.former_path);
      keep_from(record_at);
      return std::unexpected(failure);
    }
    ++count;
  }
  tracker.finish();
  return count;
}

}  // namespace tidex_lib::commands
