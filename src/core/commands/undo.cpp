#include "core/commands/undo.hpp"

#include <memory>
#include <unordered_map>
#include <utility>

namespace tidex_lib::commands {
namespace {

// The target folders of one batch, opened relative to the Desktop as they
// are needed, never created and never through a link. A target that is
// gone leaves a null handle: what it held is gone with it.
class UndoTargets {
 public:
  UndoTargets(platform::Platform& os, const platform::FolderHandle& desktop)
      : os_(os), desktop_(desktop) {}

  // The open target `name`, null when nothing stands there. Fails with a
  // refused kind when something else than a real folder of the Desktop's
  // owner stands there, or with the opening's error.
  Result<const platform::FolderHandle*> open(NativeNameView name) {
    const NativeName key(name);
    if (auto found = opened_.find(key); found != opened_.end()) {
      return found->second.get();
    }
    auto opened = os_.open_target_folder(desktop_, name, false);
    if (!opened) {
      if (opened.error().kind != platform::ErrorKind::kNotFound) {
        return std::unexpected(CommandError::system(opened.error(), desktop_.path() / key));
      }
      return opened_.emplace(key, nullptr).first->second.get();
    }
    return opened_.emplace(key, std::move(*opened)).first->second.get();
  }

 private:
  platform::Platform& os_;
  const platform::FolderHandle& desktop_;
  std::unordered_map<NativeName, std::unique_ptr<platform::FolderHandle>> opened_;
};

}  // namespace

Result<std::uint64_t> undo_last_operation(platform::Platform& os, state::AppState& state,
                                          RunContext& run) {
  const auto held = state.history.lock();
  std::optional<state::History::Taken> taken = state.history.take_newest(held);
  if (!taken) {
    return std::unexpected(CommandError::of(CommandError::Kind::kNothingToUndo));
  }
  const state::MoveBatch* const batch = &taken->moves;
  // A stopped or failed undo puts the moves from `first` on, not yet taken
  // back, on the history as its newest batch (the same record, holding only
  // those), so the next undo goes on there.
  const auto keep_from = [&](std::size_t first) {
    state.history.put_back(held, batch->tail(first), *taken);
  };
  const auto fail_at = [&](std::size_t first, CommandError failure) {
    keep_from(first);
    return std::unexpected(std::move(failure));
  };
  std::uint64_t gone = 0;
  // However the undo ends, its caller hears of the entries that were gone.
  struct TellGone {
    RunContext& run;
    const std::uint64_t& gone;
    ~TellGone() {
      if (gone > 0) {
        run.passed_over(gone);
      }
    }
  } tell_gone{run, gone};
  RunTracker tracker(run, batch->size());
  // Entries go back only into the very folder they were taken from: a
  // Desktop since replaced (by another folder, or by a link to one
  // elsewhere) is refused.
  auto desktop = os.open_folder(batch->desktop());
  if (!desktop && desktop.error().kind != platform::ErrorKind::kNotFound) {
    return fail_at(0, CommandError::system(desktop.error(), batch->desktop()));
  }
  if (!desktop || (*desktop)->identity() != batch->desktop_identity()) {
    return fail_at(0, CommandError::of(CommandError::Kind::kDesktopChanged, batch->desktop()));
  }
  UndoTargets targets(os, **desktop);
  std::uint64_t count = 0;
  for (std::size_t index = 0; index < batch->size(); ++index) {
    if (tracker.stop_here()) {
      keep_from(index);
      break;
    }
    tracker.step();
    const state::MoveBatch::Move move = batch->move(index);
    auto target = targets.open(move.target);
    if (!target) {
      return fail_at(index, std::move(target.error()));
    }
    if (*target == nullptr) {
      ++gone;
      continue;  // the target folder is gone, and the entry with it
    }
    // Told before the move, so that whoever watches the Desktop knows the
    // entry when its arrival is seen.
    state.put_back.add(batch->desktop() / NativeName(move.name));
    auto moved = os.rename_at(**target, move.new_name, **desktop, move.name);
    if (moved) {
      ++count;
      continue;
    }
    const platform::OsError& error = moved.error();
    const state::MoveRecord record = batch->record(index);
    // An entry gone from where it was moved is passed over; a moved link is
    // looked at itself, never its target.
    if (error.kind == platform::ErrorKind::kNotFound && !os.entry_exists(record.new_path)) {
      ++gone;
      continue;
    }
    // Something new stands at the former place: the user is told which
    // entry it is, to move it aside and undo again.
    return fail_at(index,
                   error.kind == platform::ErrorKind::kAlreadyExists
                       ? CommandError::blocked_move(error, record.new_path, record.former_path)
                       : CommandError::system(error, record.new_path, record.former_path));
  }
  tracker.finish();
  return count;
}

}  // namespace tidex_lib::commands
