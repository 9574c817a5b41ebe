#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace tidex_lib::state {

// One move as read back from the history: both paths are native paths
// exactly as the file system gave them (bytes on Linux), never text. The
// entry's name is former_path's last part, its former folder the rest.
struct MoveRecord {
  std::filesystem::path former_path;  // where the entry stood before the move
  std::filesystem::path new_path;     // where the move put it, final name included
};

// The moves of one command run, in the order they were made, kept compact:
// every move takes an entry directly on the Desktop into one of the
// Desktop's target folders, so a move keeps only names (its own, and the
// new one when a collision changed it) and the index of its target, whose
// name is kept once per batch. The Desktop's path and identity are kept
// once too: undo moves back only into that very folder.
class MoveBatch {
 public:
  // One move's names, valid while the batch is unchanged.
  struct Move {
    platform::NativeNameView name;      // the entry's name on the Desktop
    platform::NativeNameView target;    // the target folder's name on the Desktop
    platform::NativeNameView new_name;  // its name in the target folder
  };

  MoveBatch() = default;
  MoveBatch(std::filesystem::path desktop, platform::FolderIdentity desktop_identity)
      : desktop_(std::move(desktop)), desktop_identity_(desktop_identity) {}

  // Adds the move of `name` (directly on the Desktop) to `new_name` in the
  // Desktop's folder `target`. Names are native and at most 65535 units
  // long (every system's limit lies far below).
  void add(platform::NativeNameView name, platform::NativeNameView target,
           platform::NativeNameView new_name);

  std::size_t size() const { return moves_.size(); }
  bool empty() const { return moves_.empty(); }
  const std::filesystem::path& desktop() const { return desktop_; }
  const platform::FolderIdentity& desktop_identity() const { return desktop_identity_; }

  // The names of move `index` (< size()).
  Move move(std::size_t index) const;
  // Move `index` with its two paths made from the Desktop's.
  MoveRecord record(std::size_t index) const;

  // A batch of the same Desktop with the moves from `first` on.
  MoveBatch tail(std::size_t first) const;

  // Gives back the room kept for growth: a batch in the history no longer
  // grows.
  void shrink();
  // The bytes the batch holds on the heap and in itself.
  std::size_t memory_bytes() const;

 private:
  struct Entry {
    std::uint64_t offset;    // of the name in names_; the new name follows when it differs
    std::uint32_t target;    // index in targets_
    std::uint16_t size;      // of the name
    std::uint16_t new_size;  // of the new name; 0 when it is the name itself
  };

  std::filesystem::path desktop_;
  platform::FolderIdentity desktop_identity_;
  std::vector<platform::NativeName> targets_;
  platform::NativeName names_;
  std::vector<Entry> moves_;
};

// Who made a batch: a command the user ran, or the automatic organising of
// files that arrived on the Desktop.
enum class BatchOrigin : std::uint8_t { kCommand, kAutomatic };

// What the history tells of one batch.
struct BatchSummary {
  std::size_t moves = 0;
  BatchOrigin origin = BatchOrigin::kCommand;
};

// The in-memory history of moves: oldest batch first, newest last. Nothing
// is saved; it starts empty at every start of the program.
class History {
 public:
  // Appends `batch` as the newest entry, under the lock. An empty batch is
  // not recorded, nor any batch while the history does not keep (keep).
  void append(MoveBatch batch, BatchOrigin origin = BatchOrigin::kCommand);

  // Whether batches are kept (true from the start). A program that can
  // never undo (tidex-cli watch) keeps none, so that its memory does not
  // grow with the files it moves; turning it off forgets what was kept.
  void keep(bool on);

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

  // --- Reading (each takes the lock) ----------------------------------------
  // Every batch, oldest first.
  std::vector<BatchSummary> batches();
  // The moves [first, first + count) of batch `index` (0 the oldest), in
  // the order they were made, cut at the batch's end; nothing when there is
  // no such batch.
  std::optional<std::vector<MoveRecord>> moves(std::size_t index, std::size_t first,
                                               std::size_t count);
  // The bytes the kept batches hold.
  std::size_t memory_bytes();

 private:
  struct Entry {
    MoveBatch moves;
    BatchOrigin origin;
  };
  std::mutex mutex_;
  std::vector<Entry> batches_;
  bool keeping_ = true;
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
