#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// Who made a batch: a command the user ran, or the automatic organising of
// files that arrived on the Desktop.
enum class BatchOrigin : std::uint8_t { kCommand, kAutomatic };

// The in-memory history of moves: oldest batch first, newest last. Nothing
// is saved; it starts empty at every start of the program.
class History {
 public:
  // Appends `batch` as the newest entry, under the lock. An empty batch is
  // not recorded.
  void append(MoveBatch batch, BatchOrigin origin = BatchOrigin::kCommand);

  // Who made the newest batch; nothing when the history is empty (takes the
  // lock).
  std::optional<BatchOrigin> newest_origin();

  // Locks the history for a caller that needs it across several steps (an
  // undo holds it for its whole run). Pass the lock to `take_newest`.
  [[nodiscard]] std::unique_lock<std::mutex> lock();

  // The same two while the caller holds the lock (`held`, from lock()): an
  // undo that stops part-way puts back, as the newest batch, what it did not
  // undo, with the origin of the batch it took.
  void append(const std::unique_lock<std::mutex>& held, MoveBatch batch, BatchOrigin origin);
  std::optional<BatchOrigin> newest_origin(const std::unique_lock<std::mutex>& held);

  // Removes and returns the newest batch; nothing when the history is empty.
  // `held` must be a lock obtained from `lock()` of this history.
  std::optional<MoveBatch> take_newest(const std::unique_lock<std::mutex>& held);

  // Number of recorded batches (takes the lock).
  std::size_t size();

 private:
  struct Entry {
    MoveBatch moves;
    BatchOrigin origin;
  };
  std::mutex mutex_;
  std::vector<Entry> batches_;
};

// The places undo is about to put entries back to, for an automatic
// organiser that must leave them where they are. Nothing is kept unless
// someone listens. Safe to use from any thread.
class PutBackLog {
 public:
  // Starts (true) or stops keeping places; stopping forgets those kept.
  void listen(bool on);
  // Keeps `former_path` while someone listens.
  void add(const std::filesystem::path& former_path);
  // The places kept since the last call, oldest first; they are forgotten.
  std::vector<std::filesystem::path> take();

 private:
  std::atomic<bool> listening_ = false;
  std::mutex mutex_;
  std::vector<std::filesystem::path> paths_;
};

// The backend's one shared state, created empty at start-up and kept for the
// life of the process.
struct AppState {
  History history;
  PutBackLog put_back;
};

}  // namespace tidex_lib::state
