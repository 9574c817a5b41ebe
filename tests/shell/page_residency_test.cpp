#include "shell/page_residency.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wait.hpp"

namespace {

using tidex_lib::shell::PageResidency;
using State = PageResidency::PageState;
using namespace std::chrono_literals;

// A residency on a page that records what is done to it. Each expiry of the
// quiet period asks idle() once, so `checks` counts the periods that passed.
struct Harness {
  explicit Harness(std::chrono::milliseconds quiet = 5ms)
      : residency(
            {
                .idle =
                    [this] {
                      ++checks;
                      return !busy;
                    },
                .discard = [this] { log.push_back("discard"); },
                .restore = [this] { log.push_back("restore"); },
                .deliver =
                    [this](const QString& name, const QString& payload) {
                      log.push_back("deliver " + name.toStdString() + " " + payload.toStdString());
                    },
            },
            quiet) {}

  // Runs the event loop until `periods` more quiet periods have ended or the
  // page was let go (after which no period runs).
  bool let_periods_pass(int periods) {
    const int target = checks + periods;
    return wait_until(
        [&] { return checks >= target || residency.page_state() == State::kDiscarded; });
  }

  bool busy = false;
  int checks = 0;
  std::vector<std::string> log;
  PageResidency residency;
};

using Log = std::vector<std::string>;

TEST(PageResidency, LetsThePageGoOnlyWhenHiddenReadyAndIdle) {
  struct Case {
    const char* name;
    bool ready;
    bool busy;
    bool discarded;
  };
  const Case cases[] = {
      {"hidden, ready and idle", true, false, true},
      {"a call unanswered", true, true, false},
      {"still loading", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.busy = c.busy;
    if (c.ready) {
      h.residency.page_ready();
    }
    h.residency.window_hidden();
    ASSERT_TRUE(h.let_periods_pass(3));
    EXPECT_EQ(h.residency.page_state() == State::kDiscarded, c.discarded);
    EXPECT_EQ(h.log, c.discarded ? Log{"discard"} : Log{});
  }
}

TEST(PageResidency, KeepsThePageWhileWorkRunsAndLetsItGoAfterwards) {
  Harness h;
  h.residency.page_ready();
  h.busy = true;
  h.residency.window_hidden();
  ASSERT_TRUE(h.let_periods_pass(4));
  EXPECT_EQ(h.residency.page_state(), State::kReady);

  h.busy = false;
  h.residency.activity();  // the reply went out
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));
  EXPECT_EQ(h.log, (Log{"discard"}));
}

TEST(PageResidency, AVisibleWindowKeepsItsPage) {
  Harness h;
  h.residency.page_ready();
  h.residency.window_shown();
  h.residency.activity();
  // A hidden sibling with the same period shows how long to wait.
  Harness probe;
  probe.residency.window_hidden();
  ASSERT_TRUE(probe.let_periods_pass(4));
  EXPECT_EQ(h.checks, 0);
  EXPECT_EQ(h.residency.page_state(), State::kReady);

  // Hidden and shown again before the period ended: still kept.
  Harness slow(60s);
  slow.residency.page_ready();
  slow.residency.window_hidden();
  slow.residency.window_shown();
  EXPECT_EQ(slow.residency.page_state(), State::kReady);
  EXPECT_TRUE(slow.log.empty());
}

TEST(PageResidency, ShowingTheWindowBringsThePageBackOnce) {
  Harness h;
  h.residency.page_ready();
  h.residency.window_hidden();
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));

  h.residency.window_shown();
  h.residency.window_shown();  // a second start while it loads
  EXPECT_EQ(h.residency.page_state(), State::kLoading);
  EXPECT_EQ(h.log, (Log{"discard", "restore"}));
  h.residency.page_loading();
  h.residency.page_ready();
  EXPECT_EQ(h.residency.page_state(), State::kReady);
}

TEST(PageResidency, TheTrayMenuStartsTheLoadAndAnUnusedPageGoesAgain) {
  Harness h;
  h.residency.page_ready();
  h.residency.window_hidden();
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));

  h.residency.expect_window();  // the menu opened, the window stays hidden
  EXPECT_EQ(h.residency.page_state(), State::kLoading);
  h.residency.page_ready();
  // The menu was closed without a choice: after a quiet period it goes again.
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));
  EXPECT_EQ(h.log, (Log{"discard", "restore", "discard"}));
}

TEST(PageResidency, EventsWaitForThePageAndGoOutOnceInOrder) {
  Harness h;
  // Before the first load has finished.
  h.residency.post("tray-action-organize", "null");
  h.residency.post("appearance:color-scheme-changed", "\"dark\"", true);
  h.residency.post("appearance:color-scheme-changed", "\"light\"", true);
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(h.residency.held_events(), 2u);

  h.residency.page_ready();
  h.residency.page_ready();  // said twice: nothing goes out twice
  EXPECT_EQ(h.log, (Log{"deliver tray-action-organize null",
                        "deliver appearance:color-scheme-changed \"light\""}));

  h.log.clear();
  h.residency.post("tray-action-today", "null");
  EXPECT_EQ(h.log, (Log{"deliver tray-action-today null"}));
}

TEST(PageResidency, AnEventForALetGoPageWaitsForItsReturn) {
  Harness h;
  h.residency.page_ready();
  h.residency.window_hidden();
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));

  // A tray action: the window is shown, then the event is posted.
  h.residency.window_shown();
  h.residency.post("tray-action-delete", "null");
  h.residency.post("tray-action-delete", "null");  // chosen twice: both go
  h.residency.page_loading();
  EXPECT_EQ(h.log, (Log{"discard", "restore"}));

  h.residency.page_ready();
  EXPECT_EQ(h.log, (Log{"discard", "restore", "deliver tray-action-delete null",
                        "deliver tray-action-delete null"}));
  EXPECT_EQ(h.residency.held_events(), 0u);
}

TEST(PageResidency, AReloadHoldsEventsUntilThePageListensAgain) {
  Harness h;
  h.residency.window_shown();
  h.residency.page_ready();
  h.residency.page_loading();  // the page reloads by itself
  h.residency.post("tray-action-classify", "null");
  EXPECT_TRUE(h.log.empty());
  h.residency.page_ready();
  EXPECT_EQ(h.log, (Log{"deliver tray-action-classify null"}));
}

TEST(PageResidency, AReadyWordFromALetGoPageIsIgnored) {
  Harness h;
  h.residency.page_ready();
  h.residency.window_hidden();
  ASSERT_TRUE(wait_until([&] { return h.residency.page_state() == State::kDiscarded; }));
  h.residency.post("tray-action-empty", "null");
  h.residency.page_ready();
  EXPECT_EQ(h.residency.page_state(), State::kDiscarded);
  EXPECT_EQ(h.residency.held_events(), 1u);
  EXPECT_EQ(h.log, (Log{"discard"}));
}

// Events of a bounded kind held for a page that is away: the newest few,
// the oldest of them folded from those before it, the others as they came.
TEST(PageResidency, ABoundedKindIsHeldAsTheNewestFewFolded) {
  Harness h;
  const PageResidency::Bound sum{3, [](const QString& older, const QString& newer) {
                                   return QString::number(older.toInt() + newer.toInt());
                                 }};
  h.residency.post("tray-action-organize", "null");
  for (int i = 1; i <= 1000; ++i) {
    h.residency.post("batch", QString::number(i), sum);
  }
  EXPECT_EQ(h.residency.held_events(), 4u);
  h.residency.page_ready();
  // 1 + ... + 998 in the oldest held.
  EXPECT_EQ(h.log, (Log{"deliver tray-action-organize null", "deliver batch 498501",
                        "deliver batch 999", "deliver batch 1000"}));
  h.log.clear();
  h.residency.post("batch", "7", sum);  // a ready page hears each at once
  EXPECT_EQ(h.log, (Log{"deliver batch 7"}));
}

}  // namespace
