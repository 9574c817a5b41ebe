/*
 * Carries out a run's moves against one opened Desktop handle and gathers them in a batch. A run
 * starts from open or on, calls move for each entry, and ends with record, which hands the batch
 * to the history. Both prepare and move get their target through the same TargetFolders. A failed
 * move leaves the earlier ones in the batch, so the caller can still record them.
 */
#include "core/commands/recorded_moves.hpp"

#include <utility>

namespace tidex_lib::commands {

Result<RecordedMoves> RecordedMoves::open(platform::Platform& os,
                                          const std::filesystem::path& desktop) {
  auto opened = os.open_folder(desktop);
  if (!opened) {
    return std::unexpected(CommandError::system(opened.error(), desktop));
  }
  return RecordedMoves(os, std::move(*opened));
}

RecordedMoves RecordedMoves::on(platform::Platform& os,
                                std::shared_ptr<const platform::FolderHandle> desktop) {
  return RecordedMoves(os, std::move(desktop));
}

// The members after desktop_ read it and not the parameter, which is empty once moved from;
// desktop_ must therefore stay declared before targets_ and batch_.
RecordedMoves::RecordedMoves(platform::Platform& os,
                             std::shared_ptr<const platform::FolderHandle> desktop)
    : os_(os),
      desktop_(std::move(desktop)),
      targets_(std::make_unique<TargetFolders>(os, *desktop_)),
      batch_(desktop_->path(), desktop_->identity()) {}

Result<void> RecordedMoves::prepare(const std::string& folder_name) {
  auto target = targets_->prepare(folder_name);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  return {};
}

Result<bool> RecordedMoves::move(NativeNameView name, const std::string& folder_name,
                                 NativeNameView stem, NativeNameView extension) {
  // At most two attempts: only a not-found error with the entry still present leads to the second,
  // and a repeat of it is returned as the error.
  for (int attempt = 0;; ++attempt) {
    auto target = targets_->prepare(folder_name);
    if (!target) {
      return std::unexpected(std::move(target.error()));
    }
    const TargetFolders::Target& folder = **target;
    auto destination = move_into(os_, *desktop_, name, *folder.folder, name, stem, extension);
    if (destination) {
      // Added only after the move succeeded, so the batch never lists an entry that stayed where
      // it was.
      batch_.add(name, folder.name, *destination);
      return true;
    }
    if (destination.error().kind != CommandError::Kind::kNotFound) {
      return std::unexpected(std::move(destination.error()));
    }
    // Not found: the entry went away since it was listed (a download
    // renamed to its final name, a file deleted), or the target folder was
    // deleted under its open handle. A link is not followed here.
    if (!os_.entry_exists(desktop_->path() / NativeName(name))) {
      return false;
    }
    if (attempt > 0) {
      return std::unexpected(std::move(destination.error()));
    }
    // Dropping the remembered target makes the next prepare work it out afresh, not return the
    // folder that was just not found.
    targets_->forget(folder_name);
  }
}

RecordedMoves::Recorded RecordedMoves::record(state::History& history, state::BatchOrigin origin) {
  // Counted before the exchange below empties the batch. The fresh batch keeps a second record
  // call from appending the same moves again.
  const std::uint64_t count = batch_.size();
  const std::optional<std::uint64_t> id = history.append(
      std::exchange(batch_, state::MoveBatch(desktop_->path(), desktop_->identity())), origin);
  return {count, id};
}

std::uint64_t RecordedMoves::record(state::History& history, RunContext& run) {
  const Recorded recorded = record(history, state::BatchOrigin::kCommand);
  if (recorded.id) {
    run.history_recorded(*recorded.id, RecordKind::kMoves, recorded.moves);
  }
  return recorded.moves;
}

}  // namespace tidex_lib::commands
