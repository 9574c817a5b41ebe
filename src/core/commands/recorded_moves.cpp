#include "core/commands/recorded_moves.hpp"

#include <utility>

namespace tidex_lib::commands {

Result<void> RecordedMoves::prepare(const std::string& folder_name) {
  auto target = targets_.prepare(folder_name);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  return {};
}

Result<void> RecordedMoves::move(std::filesystem::path from, NativeNameView name,
                                 const std::string& folder_name, NativeNameView stem,
                                 NativeNameView extension) {
  auto target = targets_.prepare(folder_name);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  auto destination = move_into(os_, from, **target, name, stem, extension);
  if (!destination) {
    return std::unexpected(std::move(destination.error()));
  }
  batch_.push_back({std::move(from), std::move(*destination)});
  return {};
}

std::uint64_t RecordedMoves::record(state::History& history, state::BatchOrigin origin) {
  const std::uint64_t count = batch_.size();
  history.append(std::move(batch_), origin);
  batch_.clear();
  return count;
}

}  // namespace tidex_lib::commands
