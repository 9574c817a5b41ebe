#include "shell/page_residency.hpp"

#include <algorithm>
#include <utility>

namespace tidex_lib::shell {

PageResidency::PageResidency(Hooks hooks, std::chrono::milliseconds quiet, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
  quiet_timer_.setSingleShot(true);
  quiet_timer_.setInterval(quiet);
  connect(&quiet_timer_, &QTimer::timeout, this, &PageResidency::quiet_period_ended);
}

void PageResidency::window_shown() {
  window_visible_ = true;
  quiet_timer_.stop();
  bring_back();
}

void PageResidency::window_hidden() {
  window_visible_ = false;
  restart_quiet_period();
}

void PageResidency::expect_window() {
  bring_back();
  restart_quiet_period();
}

void PageResidency::activity() {
  restart_quiet_period();
}

void PageResidency::page_loading() {
  if (state_ == PageState::kReady) {
    state_ = PageState::kLoading;
  }
}

void PageResidency::page_ready() {
  if (state_ == PageState::kDiscarded) {
    // A late word from the page that was let go.
    return;
  }
  state_ = PageState::kReady;
  // One at a time: each leaves the queue as it goes out, so none goes twice.
  while (!held_.empty() && state_ == PageState::kReady) {
    Event event = std::move(held_.front());
    held_.pop_front();
    hooks_.deliver(event.name, event.payload_json);
  }
  restart_quiet_period();
}

void PageResidency::post(const QString& name, const QString& payload_json, bool latest_only) {
  if (state_ == PageState::kReady) {
    hooks_.deliver(name, payload_json);
    restart_quiet_period();
    return;
  }
  if (latest_only) {
    std::erase_if(held_, [&](const Event& held) { return held.name == name; });
  }
  held_.push_back({name, payload_json});
}

void PageResidency::post(const QString& name, const QString& payload_json, const Bound& bound) {
  post(name, payload_json);
  if (state_ == PageState::kReady) {
    return;
  }
  std::size_t held = static_cast<std::size_t>(
      std::ranges::count_if(held_, [&](const Event& event) { return event.name == name; }));
  while (held > std::max<std::size_t>(bound.most, 1)) {
    const auto same = [&](const Event& event) { return event.name == name; };
    const auto oldest = std::ranges::find_if(held_, same);
    const auto next = std::find_if(std::next(oldest), held_.end(), same);
    next->payload_json = bound.fold(oldest->payload_json, next->payload_json);
    held_.erase(oldest);
    --held;
  }
}

void PageResidency::restart_quiet_period() {
  if (!window_visible_ && state_ != PageState::kDiscarded) {
    quiet_timer_.start();
  }
}

void PageResidency::quiet_period_ended() {
  if (window_visible_ || state_ == PageState::kDiscarded) {
    return;
  }
  // A page that is still loading, or busy, gets another period.
  const bool idle = hooks_.idle();
  if (state_ != PageState::kReady || !idle) {
    quiet_timer_.start();
    return;
  }
  state_ = PageState::kDiscarded;
  hooks_.discard();
  emit discarded_changed(true);
}

void PageResidency::bring_back() {
  if (state_ != PageState::kDiscarded) {
    return;
  }
  state_ = PageState::kLoading;
  hooks_.restore();
  emit discarded_changed(false);
}

}  // namespace tidex_lib::shell
