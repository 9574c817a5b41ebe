#pragma once

#include <chrono>

// How long to wait before loading a page again after its renderer died, so
// that a page whose renderer dies at every load is not restarted in a tight
// loop. The first reload after a quiet spell is immediate.
namespace tidex_lib::shell {

class ReloadBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  // A death closer than this to the previous one counts as a repeat.
  static constexpr std::chrono::milliseconds kRepeatWindow{10'000};
  // The wait after the first repeat; each further repeat doubles it.
  static constexpr std::chrono::milliseconds kFirstDelay{500};
  static constexpr std::chrono::milliseconds kLongestDelay{30'000};

  // The wait before the reload that follows a renderer's death at `now`:
  // zero after a quiet spell, otherwise kFirstDelay doubled for each repeat
  // beyond the first, at most kLongestDelay. The window is counted from the
  // end of the previous wait, so time spent waiting is no quiet spell.
  std::chrono::milliseconds next_delay(Clock::time_point now);

 private:
  int repeats_ = 0;
  bool died_before_ = false;
  Clock::time_point last_reload_{};
};

}  // namespace tidex_lib::shell
