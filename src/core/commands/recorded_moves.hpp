#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_context.hpp"
#include "core/commands/desktop.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// The moves of one recording run: entries directly on the Desktop go into
// target folders directly on it (created on demand), and each move is kept
// for the run's batch. The Desktop is opened once and every move is made
// relative to it and to the opened target (platform.hpp): a link, file or
// foreign folder at a target's name is refused and receives nothing.
class RecordedMoves {
 public:
  // Opens the Desktop at `desktop` for a run. Fails with the opening's
  // error, the Desktop as its path.
  static Result<RecordedMoves> open(platform::Platform& os, const std::filesystem::path& desktop);
  // A run on a Desktop opened before (the one a watch pinned).
  static RecordedMoves on(platform::Platform& os,
                          std::shared_ptr<const platform::FolderHandle> desktop);

  // Makes sure target `folder_name` stands, without moving anything.
  Result<void> prepare(const std::string& folder_name);

  // Moves the entry `name` of the Desktop into target `folder_name`; a
  // taken name gets `stem` + "_" + milliseconds (+ "." + `extension`).
  // Returns true when it moved, false when the entry was gone by then (its
  // own name not found): such an entry is passed over and not counted. A
  // target deleted while the run goes on is created again once. Fails with
  // the error of the folder's opening (kRefusedTarget for what is no real
  // folder of the Desktop's owner) or of the move. `name`, `stem` and
  // `extension` are native names; `folder_name` is text.
  Result<bool> move(NativeNameView name, const std::string& folder_name, NativeNameView stem,
                    NativeNameView extension);

  // Appends the moves to `history` as one batch of a command (nothing when
  // there were none), tells `run` of the record made (history_recorded) and
  // returns their number. A run that fails part-way records what it moved
  // too, before it returns its error, so that undo puts those back.
  std::uint64_t record(state::History& history, RunContext& run);

  // What record(history, origin) made: the moves, and the record's id
  // (nothing when none was made: no moves, or a history that keeps none).
  struct Recorded {
    std::uint64_t moves = 0;
    std::optional<std::uint64_t> id;
  };
  // The same for a batch of `origin`, telling no one.
  Recorded record(state::History& history, state::BatchOrigin origin);

  // The opened Desktop.
  const platform::FolderHandle& desktop() const { return *desktop_; }

 private:
  RecordedMoves(platform::Platform& os, std::shared_ptr<const platform::FolderHandle> desktop);

  platform::Platform& os_;
  std::shared_ptr<const platform::FolderHandle> desktop_;
  std::unique_ptr<TargetFolders> targets_;
  state::MoveBatch batch_;
};

}  // namespace tidex_lib::commands
