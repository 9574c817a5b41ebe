#include "shell/reload_backoff.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tidex_lib::shell {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// One death of the renderer: how long after the previous reload it came,
// and the wait the page should then take before loading again.
struct Death {
  milliseconds after_reload;
  milliseconds expected_delay;
};

struct Case {
  const char* name;
  std::vector<Death> deaths;
};

TEST(ReloadBackoff, WaitsGrowWhileTheRendererKeepsDyingAndResetAfterAQuietSpell) {
  const std::vector<Case> cases{
      {"one death reloads at once", {{0ms, 0ms}}},
      {"repeats double from half a second",
       {{0ms, 0ms}, {100ms, 500ms}, {100ms, 1000ms}, {100ms, 2000ms}, {100ms, 4000ms}}},
      {"the wait stops growing at thirty seconds",
       {{0ms, 0ms},
        {0ms, 500ms},
        {0ms, 1s},
        {0ms, 2s},
        {0ms, 4s},
        {0ms, 8s},
        {0ms, 16s},
        {0ms, 30s},
        {0ms, 30s}}},
      {"a death past the window after the reload starts over",
       {{0ms, 0ms}, {1s, 500ms}, {10001ms, 0ms}, {1s, 500ms}}},
      {"a death just inside the window still counts", {{0ms, 0ms}, {10s, 500ms}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReloadBackoff backoff;
    ReloadBackoff::Clock::time_point reloaded{};
    for (std::size_t i = 0; i < c.deaths.size(); ++i) {
      SCOPED_TRACE(i);
      const ReloadBackoff::Clock::time_point now = reloaded + c.deaths[i].after_reload;
      const milliseconds delay = backoff.next_delay(now);
      EXPECT_EQ(delay, c.deaths[i].expected_delay);
      reloaded = now + delay;
    }
  }
}

}  // namespace
}  // namespace tidex_lib::shell
