#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace tidex_lib::state {

// One move made by a recording command. Both paths are native paths exactly
// as the file system gave them (bytes on Linux), never text.
struct MoveRecord {
  std::filesystem::path former_path;  // where the entry stood before the move
  std::filesystem::path new_path;     // where the move put it, final name included
};

// The moves of one command run, in the order they were made. Never empty
// once it is in the history.
using MoveBatch = std::vector<MoveRecord>;

// The in-memory history of moves: oldest batch first, newest last. Nothing
// is saved; it starts empty at every start of the program.
class History {
 public:
  // Appends `batch` as the newest entry, under the lock. An empty batch is
  // not recorded.
  void append(MoveBatch batch);

  // Locks the history for a caller that needs it across several steps (an
  // undo holds it for its whole run). Pass the lock to `take_newest`.
  [[nodiscard]] std::unique_lock<std::mutex> lock();

  // Removes and returns the newest batch; nothing when the history is empty.
  // `held` must be a lock obtained from `lock()` of this history.
  std::optional<MoveBatch> take_newest(const std::unique_lock<std::mutex>& held);

  // Number of recorded batches (takes the lock).
  std::size_t size();

 private:
  std::mutex mutex_;
  std::vector<MoveBatch> batches_;
};

// The backend's one shared state, created empty at start-up and kept for the
// life of the process.
struct AppState {
  History history;
};

}  // namespace tidex_lib::state
