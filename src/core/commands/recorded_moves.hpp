#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// The moves of one recording run: entries go into target folders below the
// Desktop (created on demand), and each move is kept for the run's batch.
class RecordedMoves {
 public:
  RecordedMoves(platform::Platform& os, const std::filesystem::path& desktop)
      : os_(os), targets_(os, desktop) {}

  // Makes sure target `folder_name` stands, without moving anything.
  Result<void> prepare(const std::string& folder_name);

  // Moves the entry at `from`, named `name`, into target `folder_name`; a
  // taken name gets `stem` + "_" + milliseconds (+ "." + `extension`). Fails
  // with the error of the folder's creation or of the move.
  // `name`, `stem` and `extension` are native names; `folder_name` is text.
  Result<void> move(std::filesystem::path from, NativeNameView name, const std::string& folder_name,
                    NativeNameView stem, NativeNameView extension);

  // Appends the moves to `history` as one batch of `origin` (nothing when
  // there were none) and returns their number.
  std::uint64_t record(state::History& history,
                       state::BatchOrigin origin = state::BatchOrigin::kCommand);

 private:
  platform::Platform& os_;
  TargetFolders targets_;
  state::MoveBatch batch_;
};

}  // namespace tidex_lib::commands
