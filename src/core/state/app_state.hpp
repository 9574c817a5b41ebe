#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/run_context.hpp"
#include "contract/limits.hpp"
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

// The entries one run deleted, kept compact: the folders they stood in once
// each (for the Desktop's commands one folder, the Desktop), and per entry
// only its name and its folder's index. Nothing of a deletion can be undone;
// the record says what went.
class DeletionBatch {
 public:
  DeletionBatch() = default;
  // A batch whose add(name) entries stood in `folder`.
  explicit DeletionBatch(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }

  // Adds the deletion of the entry `name` (native) of the batch's folder.
  void add(platform::NativeNameView name);
  // Adds the deletion of the entry `name` (native) of `folder`.
  void add(const std::filesystem::path& folder, platform::NativeNameView name);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The name of deletion `index` (< size()) and the folder it stood in,
  // valid while the batch is unchanged.
  platform::NativeNameView name(std::size_t index) const;
  const std::filesystem::path& folder(std::size_t index) const;

  // Gives back the room kept for growth.
  void shrink();
  // The bytes the batch holds on the heap and in itself.
  std::size_t memory_bytes() const;

 private:
  struct Entry {
    std::uint64_t end;     // where the name ends in names_
    std::uint32_t folder;  // index in folders_
  };
  std::uint32_t folder_index(const std::filesystem::path& folder);

  std::vector<std::filesystem::path> folders_;
  platform::NativeName names_;
  std::vector<Entry> entries_;
  // Each folder's index while the batch grows (shrink() lets it go): a
  // trash's entries come from anywhere.
  std::unordered_map<std::filesystem::path::string_type, std::uint32_t> index_;
};

using tidex_lib::RecordKind;

// One kept record as a reader sees it, under the history's lock: its id and
// either its moves or its deletions (the other pointer is null).
struct RecordView {
  std::uint64_t id = 0;
  RecordKind kind = RecordKind::kMoves;
  const MoveBatch* moves = nullptr;
  const DeletionBatch* deletions = nullptr;
};

// Who made a batch: a command the user ran, or the automatic organising of
// files that arrived on the Desktop.
enum class BatchOrigin : std::uint8_t { kCommand, kAutomatic };

// What the history tells of one batch.
struct BatchSummary {
  std::size_t moves = 0;
  BatchOrigin origin = BatchOrigin::kCommand;
};

// The in-memory history: the batches of moves (oldest first, newest last),
// which undo takes back newest first, and the records of deletions. Every
// record gets an id when it is appended: counted up from 1 and never given
// twice while the program runs, so a reader that names an id gets that very
// record or learns that it is no longer kept. Deletion records are kept
// only while they are among the newest kMaxDeletionRecordRank records of
// either kind (what the history panel shows), so their memory is bounded;
// batches of moves stay until undo takes them. Nothing is saved; it starts
// empty at every start of the program.
class History {
 public:
  // A deletion record is dropped once this many records are newer than it.
  static constexpr std::size_t kMaxDeletionRecordRank = contract::limits::kHistoryEntries;

  // Appends `batch` as the newest entry, under the lock, and returns its
  // id. An empty batch is not recorded, nor any batch while the history
  // does not keep (keep): nothing is returned then.
  std::optional<std::uint64_t> append(MoveBatch batch, BatchOrigin origin = BatchOrigin::kCommand);

  // Appends the record of `deleted` in the same way; its id, or nothing when
  // it is empty or the history does not keep.
  std::optional<std::uint64_t> append(DeletionBatch deleted);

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

  // The newest batch of moves as undo takes it: its moves, origin and id.
  struct Taken {
    MoveBatch moves;
    BatchOrigin origin = BatchOrigin::kCommand;
    std::uint64_t id = 0;
  };

  // newest_origin() while the caller holds the lock (`held`, from lock()).
  std::optional<BatchOrigin> newest_origin(const std::unique_lock<std::mutex>& held);

  // Removes and returns the newest batch of moves; nothing when there is
  // none. `held` must be a lock obtained from `lock()` of this history.
  std::optional<Taken> take_newest(const std::unique_lock<std::mutex>& held);

  // An undo that stops part-way puts back, as the newest batch of moves,
  // what it did not undo (`rest`, taken as `taken` was), under the id it
  // had: the record now holds those moves. Nothing when `rest` is empty.
  void put_back(const std::unique_lock<std::mutex>& held, MoveBatch rest, const Taken& taken);

  // Number of recorded batches of moves, which undo may take (takes the
  // lock).
  std::size_t size();
  // Number of kept records of either kind (takes the lock).
  std::size_t records();

  // --- Reading (each takes the lock) ----------------------------------------
  // Every batch, oldest first.
  std::vector<BatchSummary> batches();
  // The moves [first, first + count) of batch `index` (0 the oldest), in
  // the order they were made, cut at the batch's end; nothing when there is
  // no such batch.
  std::optional<std::vector<MoveRecord>> moves(std::size_t index, std::size_t first,
                                               std::size_t count);
  // Runs `read` on the record `id` under the lock; false (and `read` does
  // not run) when no record of that id is kept. `read` must not call the
  // history.
  bool read(std::uint64_t id, const std::function<void(const RecordView&)>& read);
  // Runs `read` on every kept record, newest first, under the lock.
  void read_all(const std::function<void(const RecordView&)>& read);

  // The bytes the kept batches and records hold.
  std::size_t memory_bytes();

 private:
  struct Entry {
    MoveBatch moves;
    BatchOrigin origin;
    std::uint64_t id;
  };
  struct Deletions {
    DeletionBatch names;
    std::uint64_t id;
  };
  // Drops the deletion records that are no longer among the newest
  // kMaxDeletionRecordRank records (mutex_ held).
  void drop_old_deletions();

  std::mutex mutex_;
  std::vector<Entry> batches_;       // by id, oldest first
  std::deque<Deletions> deletions_;  // by id, oldest first
  std::uint64_t next_id_ = 1;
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
