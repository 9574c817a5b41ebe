#include "shell/reload_backoff.hpp"

#include <algorithm>

namespace tidex_lib::shell {

std::chrono::milliseconds ReloadBackoff::next_delay(Clock::time_point now) {
  if (!died_before_ || now - last_reload_ > kRepeatWindow) {
    repeats_ = 0;
  } else {
    ++repeats_;
  }
  died_before_ = true;
  std::chrono::milliseconds delay{0};
  if (repeats_ > 0) {
    delay = kFirstDelay;
    for (int i = 1; i < repeats_ && delay < kLongestDelay; ++i) {
      delay *= 2;
    }
    delay = std::min(delay, kLongestDelay);
  }
  last_reload_ = now + delay;
  return delay;
}

}  // namespace tidex_lib::shell
