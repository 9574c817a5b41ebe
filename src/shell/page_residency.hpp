#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

// When the main window's page may be let go, and what happens to the events
// meant for it meanwhile. A hidden window's page serves no one, and its
// renderer holds most of the program's memory; a program that lives in the
// tray all day lets it go and loads it again when the window is shown.
namespace tidex_lib::shell {

class PageResidency : public QObject {
  Q_OBJECT

 public:
  // What the page is doing, as far as events are concerned.
  enum class PageState {
    kLoading,    // loading, or loaded but not yet listening: events are held
    kReady,      // listening: events go out at once
    kDiscarded,  // let go: events are held until it has been loaded again
  };

  // How the residency acts on the page and learns what is in flight.
  struct Hooks {
    // True when nothing is in flight: no call unanswered (a command running,
    // a dialog open) and nothing the page would lose.
    std::function<bool()> idle;
    // Lets the page go / brings it back (it then loads again).
    std::function<void()> discard;
    std::function<void()> restore;
    // Sends one event to the page.
    std::function<void(const QString& name, const QString& payload_json)> deliver;
  };

  // The page is let go once the window has been hidden for `quiet` and
  // nothing has been in flight for as long. The page starts loading and the
  // window hidden.
  PageResidency(Hooks hooks, std::chrono::milliseconds quiet, QObject* parent = nullptr);

  // The window was shown: a page that was let go is brought back.
  void window_shown();
  // The window was hidden: the quiet period starts.
  void window_hidden();
  // The window is likely to be shown soon (the tray's menu opened): a page
  // that was let go starts loading now, hidden, to be ready the sooner.
  void expect_window();

  // Something was called, answered or sent: the quiet period starts again.
  void activity();

  // The page started loading (after a restore, a reload or its first load):
  // events are held.
  void page_loading();
  // The page listens for events: the held ones go out, in the order they
  // were posted, each once.
  void page_ready();

  // Sends an event to the page when it is ready, else holds it. An event
  // posted with `latest_only` replaces a held one of the same name (a state
  // whose latest value is all that matters).
  void post(const QString& name, const QString& payload_json, bool latest_only = false);

  // How many events of one name are held at most, and how the oldest of
  // them is folded into the next when one more comes: fold(older, newer)
  // gives the payload that stands for both.
  struct Bound {
    std::size_t most;
    std::function<QString(const QString& older, const QString& newer)> fold;
  };
  // Sends an event to the page when it is ready, else holds it, with at most
  // `bound.most` of its name held (folded).
  void post(const QString& name, const QString& payload_json, const Bound& bound);

  PageState page_state() const { return state_; }
  bool window_visible() const { return window_visible_; }
  std::size_t held_events() const { return held_.size(); }

 signals:
  // The page was let go (true) or brought back (false).
  void discarded_changed(bool discarded);

 private:
  struct Event {
    QString name;
    QString payload_json;
  };

  void restart_quiet_period();
  void quiet_period_ended();
  void bring_back();

  Hooks hooks_;
  QTimer quiet_timer_;
  PageState state_ = PageState::kLoading;
  bool window_visible_ = false;
  std::deque<Event> held_;
};

}  // namespace tidex_lib::shell
