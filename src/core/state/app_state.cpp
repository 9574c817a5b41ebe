#include "core/state/app_state.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tidex_lib::state {

void MoveBatch::add(platform::NativeNameView name, platform::NativeNameView target,
                    platform::NativeNameView new_name) {
  // Few targets per batch, met in runs: the last one first.
  std::uint32_t target_index = 0;
  if (!targets_.empty() && targets_.back() == target) {
    target_index = static_cast<std::uint32_t>(targets_.size() - 1);
  } else {
    const auto found = std::find(targets_.begin(), targets_.end(), target);
    target_index = static_cast<std::uint32_t>(found - targets_.begin());
    if (found == targets_.end()) {
      targets_.emplace_back(target);
    }
  }
  Entry entry{names_.size(), target_index, static_cast<std::uint16_t>(name.size()), 0};
  names_ += name;
  if (new_name != name) {
    entry.new_size = static_cast<std::uint16_t>(new_name.size());
    names_ += new_name;
  }
  moves_.push_back(entry);
}

MoveBatch::Move MoveBatch::move(std::size_t index) const {
  const Entry& entry = moves_[index];
  const platform::NativeNameView names(names_);
  const platform::NativeNameView name = names.substr(entry.offset, entry.size);
  const platform::NativeNameView new_name =
      entry.new_size == 0 ? name : names.substr(entry.offset + entry.size, entry.new_size);
  return {name, targets_[entry.target], new_name};
}

MoveRecord MoveBatch::record(std::size_t index) const {
  const Move names = move(index);
  return {desktop_ / names.name, desktop_ / names.target / names.new_name};
}

MoveBatch MoveBatch::tail(std::size_t first) const {
  MoveBatch rest(desktop_, desktop_identity_);
  for (std::size_t i = first; i < moves_.size(); ++i) {
    const Move names = move(i);
    rest.add(names.name, names.target, names.new_name);
  }
  return rest;
}

void MoveBatch::shrink() {
  names_.shrink_to_fit();
  moves_.shrink_to_fit();
  targets_.shrink_to_fit();
}

std::size_t MoveBatch::memory_bytes() const {
  constexpr std::size_t kUnit = sizeof(platform::NativeName::value_type);
  std::size_t bytes = sizeof(*this) + moves_.capacity() * sizeof(Entry) +
                      targets_.capacity() * sizeof(platform::NativeName) +
                      desktop_.native().capacity() * kUnit;
  // Text that does not fit the string's own room is on the heap.
  if (names_.capacity() > platform::NativeName().capacity()) {
    bytes += (names_.capacity() + 1) * kUnit;
  }
  for (const platform::NativeName& target : targets_) {
    if (target.capacity() > platform::NativeName().capacity()) {
      bytes += (target.capacity() + 1) * kUnit;
    }
  }
  return bytes;
}

void DeletionBatch::add(platform::NativeNameView name) {
  if (folders_.empty()) {
    folders_.emplace_back();
  }
  names_ += name;
  entries_.push_back({names_.size(), 0});
}

void DeletionBatch::add(const std::filesystem::path& folder, platform::NativeNameView name) {
  const std::uint32_t index = folder_index(folder);
  names_ += name;
  entries_.push_back({names_.size(), index});
}

std::uint32_t DeletionBatch::folder_index(const std::filesystem::path& folder) {
  // Entries of one folder come in runs: the last one first.
  if (!entries_.empty() && folders_[entries_.back().folder] == folder) {
    return entries_.back().folder;
  }
  if (index_.empty()) {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      index_.emplace(folders_[i].native(), static_cast<std::uint32_t>(i));
    }
  }
  const auto [found, added] =
      index_.emplace(folder.native(), static_cast<std::uint32_t>(folders_.size()));
  if (added) {
    folders_.push_back(folder);
  }
  return found->second;
}

platform::NativeNameView DeletionBatch::name(std::size_t index) const {
  const std::uint64_t begin = index == 0 ? 0 : entries_[index - 1].end;
  return platform::NativeNameView(names_).substr(begin, entries_[index].end - begin);
}

const std::filesystem::path& DeletionBatch::folder(std::size_t index) const {
  return folders_[entries_[index].folder];
}

void DeletionBatch::shrink() {
  std::unordered_map<std::filesystem::path::string_type, std::uint32_t>().swap(index_);
  names_.shrink_to_fit();
  entries_.shrink_to_fit();
  folders_.shrink_to_fit();
}

std::size_t DeletionBatch::memory_bytes() const {
  constexpr std::size_t kUnit = sizeof(platform::NativeName::value_type);
  std::size_t bytes = sizeof(*this) + entries_.capacity() * sizeof(Entry) +
                      folders_.capacity() * sizeof(std::filesystem::path);
  for (const std::filesystem::path& folder : folders_) {
    bytes += folder.native().capacity() * kUnit;
  }
  if (names_.capacity() > platform::NativeName().capacity()) {
    bytes += (names_.capacity() + 1) * kUnit;
  }
  return bytes;
}

std::optional<std::uint64_t> History::append(MoveBatch batch, BatchOrigin origin) {
  if (batch.empty()) {
    return std::nullopt;
  }
  batch.shrink();
  std::lock_guard guard(mutex_);
  if (!keeping_) {
    return std::nullopt;
  }
  const std::uint64_t id = next_id_++;
  batches_.push_back({std::move(batch), origin, id});
  drop_old_deletions();
  return id;
}

std::optional<std::uint64_t> History::append(DeletionBatch deleted) {
  if (deleted.empty()) {
    return std::nullopt;
  }
  deleted.shrink();
  std::lock_guard guard(mutex_);
  if (!keeping_) {
    return std::nullopt;
  }
  const std::uint64_t id = next_id_++;
  deletions_.push_back({std::move(deleted), id});
  drop_old_deletions();
  return id;
}

void History::drop_old_deletions() {
  while (!deletions_.empty()) {
    const std::uint64_t oldest = deletions_.front().id;
    // Records newer than the oldest deletion record: the other deletion
    // records, and the batches of moves after it (batches_ is by id).
    const auto newer_batches = static_cast<std::size_t>(
        batches_.end() -
        std::upper_bound(batches_.begin(), batches_.end(), oldest,
                         [](std::uint64_t id, const Entry& entry) { return id < entry.id; }));
    if (deletions_.size() - 1 + newer_batches < kMaxDeletionRecordRank) {
      return;
    }
    deletions_.pop_front();
  }
}

void History::keep(bool on) {
  std::lock_guard guard(mutex_);
  keeping_ = on;
  if (!on) {
    std::vector<Entry>().swap(batches_);
    std::deque<Deletions>().swap(deletions_);
  }
}

std::vector<BatchSummary> History::batches() {
  std::lock_guard guard(mutex_);
  std::vector<BatchSummary> summaries;
  summaries.reserve(batches_.size());
  for (const Entry& entry : batches_) {
    summaries.push_back({entry.moves.size(), entry.origin});
  }
  return summaries;
}

std::optional<std::vector<MoveRecord>> History::moves(std::size_t index, std::size_t first,
                                                      std::size_t count) {
  std::lock_guard guard(mutex_);
  if (index >= batches_.size()) {
    return std::nullopt;
  }
  const MoveBatch& batch = batches_[index].moves;
  std::vector<MoveRecord> records;
  for (std::size_t i = first; i < batch.size() && i - first < count; ++i) {
    records.push_back(batch.record(i));
  }
  return records;
}

bool History::read(std::uint64_t id, const std::function<void(const RecordView&)>& read) {
  std::lock_guard guard(mutex_);
  const auto batch =
      std::lower_bound(batches_.begin(), batches_.end(), id,
                       [](const Entry& entry, std::uint64_t wanted) { return entry.id < wanted; });
  if (batch != batches_.end() && batch->id == id) {
    read(RecordView{id, RecordKind::kMoves, &batch->moves, nullptr});
    return true;
  }
  const auto deleted = std::lower_bound(
      deletions_.begin(), deletions_.end(), id,
      [](const Deletions& entry, std::uint64_t wanted) { return entry.id < wanted; });
  if (deleted != deletions_.end() && deleted->id == id) {
    read(RecordView{id, RecordKind::kDeletions, nullptr, &deleted->names});
    return true;
  }
  return false;
}

void History::read_all(const std::function<void(const RecordView&)>& read) {
  std::lock_guard guard(mutex_);
  // Both lists are by id: merged from their ends, newest first.
  auto batch = batches_.rbegin();
  auto deleted = deletions_.rbegin();
  while (batch != batches_.rend() || deleted != deletions_.rend()) {
    if (deleted == deletions_.rend() || (batch != batches_.rend() && batch->id > deleted->id)) {
      read(RecordView{batch->id, RecordKind::kMoves, &batch->moves, nullptr});
      ++batch;
    } else {
      read(RecordView{deleted->id, RecordKind::kDeletions, nullptr, &deleted->names});
      ++deleted;
    }
  }
}

std::size_t History::memory_bytes() {
  std::lock_guard guard(mutex_);
  std::size_t bytes = batches_.capacity() * sizeof(Entry);
  for (const Entry& entry : batches_) {
    bytes += entry.moves.memory_bytes() - sizeof(MoveBatch);
  }
  for (const Deletions& entry : deletions_) {
    bytes += sizeof(Deletions) + entry.names.memory_bytes() - sizeof(DeletionBatch);
  }
  return bytes;
}

std::optional<BatchOrigin> History::newest_origin() {
  std::lock_guard guard(mutex_);
  if (batches_.empty()) {
    return std::nullopt;
  }
  return batches_.back().origin;
}

void History::put_back(const std::unique_lock<std::mutex>& held, MoveBatch rest,
                       const Taken& taken) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  (void)held;
  if (!rest.empty() && keeping_) {
    rest.shrink();
    // The taken batch was the newest of moves, so its id still sorts last
    // among them.
    batches_.push_back({std::move(rest), taken.origin, taken.id});
  }
}

std::optional<BatchOrigin> History::newest_origin(const std::unique_lock<std::mutex>& held) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  (void)held;
  if (batches_.empty()) {
    return std::nullopt;
  }
  return batches_.back().origin;
}

std::unique_lock<std::mutex> History::lock() {
  return std::unique_lock(mutex_);
}

std::optional<History::Taken> History::take_newest(const std::unique_lock<std::mutex>& held) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  (void)held;
  if (batches_.empty()) {
    return std::nullopt;
  }
  Taken newest{std::move(batches_.back().moves), batches_.back().origin, batches_.back().id};
  batches_.pop_back();
  return newest;
}

std::size_t History::size() {
  std::lock_guard guard(mutex_);
  return batches_.size();
}

std::size_t History::records() {
  std::lock_guard guard(mutex_);
  return batches_.size() + deletions_.size();
}

void PutBackLog::listen(bool on) {
  std::lock_guard guard(mutex_);
  listening_ = on;
  if (!on) {
    paths_.clear();
  }
}

void PutBackLog::add(const std::filesystem::path& former_path) {
  if (!listening_.load(std::memory_order_relaxed)) {
    return;
  }
  std::lock_guard guard(mutex_);
  if (listening_) {
    paths_.push_back(former_path);
  }
}

std::vector<std::filesystem::path> PutBackLog::take() {
  std::lock_guard guard(mutex_);
  return std::exchange(paths_, {});
}

}  // namespace tidex_lib::state
