#include "core/state/app_state.hpp"

#include <cassert>
#include <utility>

namespace tidex_lib::state {

void History::append(MoveBatch batch, BatchOrigin origin) {
  if (batch.empty()) {
    return;
  }
  std::lock_guard guard(mutex_);
  batches_.push_back({std::move(batch), origin});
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
  if (!batch.empty()) {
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
