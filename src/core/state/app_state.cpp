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

void History::append(MoveBatch batch, BatchOrigin origin) {
  if (batch.empty()) {
    return;
  }
  batch.shrink();
  std::lock_guard guard(mutex_);
  if (keeping_) {
    batches_.push_back({std::move(batch), origin});
  }
}

void History::keep(bool on) {
  std::lock_guard guard(mutex_);
  keeping_ = on;
  if (!on) {
    std::vector<Entry>().swap(batches_);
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

std::size_t History::memory_bytes() {
  std::lock_guard guard(mutex_);
  std::size_t bytes = batches_.capacity() * sizeof(Entry);
  for (const Entry& entry : batches_) {
    bytes += entry.moves.memory_bytes() - sizeof(MoveBatch);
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

void History::append(const std::unique_lock<std::mutex>& held, MoveBatch batch,
                     BatchOrigin origin) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  (void)held;
  if (!batch.empty() && keeping_) {
    batch.shrink();
    batches_.push_back({std::move(batch), origin});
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

std::optional<MoveBatch> History::take_newest(const std::unique_lock<std::mutex>& held) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  (void)held;
  if (batches_.empty()) {
    return std::nullopt;
  }
  MoveBatch newest = std::move(batches_.back().moves);
  batches_.pop_back();
  return newest;
}

std::size_t History::size() {
  std::lock_guard guard(mutex_);
  return batches_.size();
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
