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
  std::uint64_t count = 0;
  RunTracker tracker(run, batch->size());
  for (auto record_at = batch->begin(); record_at != batch->end(); ++record_at) {
    if (tracker.stop_here()) {
      state.history.append(held,
                           state::MoveBatch(std::make_move_iterator(record_at),
                                            std::make_move_iterator(batch->end())),
                           *origin);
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
        return std::unexpected(CommandError::system(created.error(), parent));
      }
      moved = os.rename_no_replace(record.new_path, record.former_path);
    }
    if (!moved) {
      return std::unexpected(
          CommandError::system(moved.error(), record.new_path, record.former_path));
    }
    ++count;
  }
  tracker.finish();
  return count;
}

}  // namespace tidex_lib::commands
