#include "core/state/app_state.hpp"

#include <cassert>
#include <utility>

namespace tidex_lib::state {

void History::append(MoveBatch batch) {
  if (batch.empty()) {
    return;
  }
  std::lock_guard guard(mutex_);
  batches_.push_back(std::move(batch));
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
  MoveBatch newest = std::move(batches_.back());
  batches_.pop_back();
  return newest;
}

std::size_t History::size() {
  std::lock_guard guard(mutex_);
  return batches_.size();
}

}  // namespace tidex_lib::state
