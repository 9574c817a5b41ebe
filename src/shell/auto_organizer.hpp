#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/auto/desktop_watch.hpp"
#include "core/state/app_state.hpp"
#include "shell/command_worker.hpp"

// Organising the files that arrive on the Desktop while the program runs,
// window shown or hidden.
namespace tidex_lib::shell {

// While on, watches the Desktop on a thread of its own and hands each batch
// of arrivals to the command worker, where it runs in order with the user's
// commands, on the same history, as an automatic batch. Tells the page:
//   auto:organized  {"moved": N, "failed": F, "errors": [TEXT, ...], "at": MS,
//                   "batch": ID} after each batch that moved a file or met a
//                   new failure: F files could not be moved (tried again
//                   later), TEXT "{path}: {reason}" for the first
//                   kMaxErrorsTold files that failed for the first time; MS is
//                   when it ended; ID the history's record of its moves (left
//                   out when it moved nothing)
//   auto:stopped    {"error": TEXT}  when the watch ended by itself (the
//                   Desktop went, a watch limit is reached): still on, it
//                   waits and tries again every `retry` (every `limit_retry`
//                   for a limit), or at once when configured on again
//   auto:watching   null  when the watch is open (again): on and watching
// A watch that ends because the configured Desktop became another folder
// starts afresh on the new one at once. The user hears of each outage once,
// by a notification naming the problem, and gets one notification for the batches that end within
// `gather` of the first: the files moved, and the files that failed for the first time with the
// first one's reason (the page may be away while the window is hidden, so the notification is the
// shell's). Lives on the GUI thread.
class AutoOrganizer : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    // Sends an event to the page (held while the page is away).
    std::function<void(std::string_view name, std::string_view payload_json)> send;
    // Shows a notification.
    std::function<void(const QString& title, const QString& body)> notify;
  };

  static constexpr std::chrono::milliseconds kNoticeGather{3000};
  // How often a watch that ended is tried again: a Desktop that went is
  // looked for every few seconds; a limit of the system's once a minute.
  static constexpr std::chrono::milliseconds kRetry{3000};
  static constexpr std::chrono::milliseconds kLimitRetry{60000};
  // The most failure texts one auto:organized event carries.
  static constexpr std::size_t kMaxErrorsTold = 5;

  // The auto:organized payload of `outcome`, a batch that ended at `at_ms`.
  static std::string organized_payload(const auto_organize::BatchOutcome& outcome,
                                       std::int64_t at_ms);

  // The most auto:organized events held for a page that is away: the
  // newest, the oldest of them standing for those before it too.
  static constexpr std::size_t kMostHeldBatches = 8;
  // One auto:organized payload for the batches of `older` and then `newer`:
  // their files moved and failed summed, their failure texts in order up to
  // kMaxErrorsTold, the newer's time, and the record of the one that moved
  // files when only one did (none when both did).
  static std::string fold_organized(std::string_view older, std::string_view newer);

  AutoOrganizer(platform::Platform& os, std::shared_ptr<state::AppState> state,
                CommandWorker& worker, Hooks hooks,
                std::chrono::milliseconds settle = auto_organize::kDefaultSettle,
                std::chrono::milliseconds gather = kNoticeGather,
                std::chrono::milliseconds retry = kRetry,
                std::chrono::milliseconds limit_retry = kLimitRetry);
  // Stops the watch and waits for its thread.
  ~AutoOrganizer() override;

  AutoOrganizer(const AutoOrganizer&) = delete;
  AutoOrganizer& operator=(const AutoOrganizer&) = delete;

  // Turns watching on or off; `settings` go with every later batch. On while
  // on keeps the watch (and what it knows of the Desktop) unless the settle
  // period changed; on after the watch ended starts a new one. A settings'
  // settle period replaces the one given at construction.
  void configure(bool enabled, auto_organize::OrganizeSettings settings);

  // Whether a watch runs (or is opening).
  bool watching() const { return thread_.joinable(); }
  // Whether it is on but waiting to try again.
  bool waiting() const { return retry_timer_.isActive(); }

 signals:
  // The watch has listed the Desktop: what comes after is an arrival.
  void opened();

 private:
  void start();
  void stop();
  void organize(std::vector<platform::NativeName> names);       // GUI thread
  void ended(std::optional<CommandError> error);                // GUI thread
  void resumed();                                               // GUI thread
  void tell_state();                                            // GUI thread
  void batch_done(const auto_organize::BatchOutcome& outcome);  // GUI thread
  void tell_gathered();                                         // GUI thread

  platform::Platform& os_;
  std::shared_ptr<state::AppState> state_;
  CommandWorker& worker_;
  Hooks hooks_;
  std::chrono::milliseconds settle_;
  auto_organize::OrganizeSettings settings_;
  // Shared with the batch running on the worker, which tells it of failures.
  std::shared_ptr<auto_organize::DesktopWatch> watch_;
  std::thread thread_;
  QTimer gather_timer_;
  bool enabled_ = false;
  bool open_ = false;  // the watch has listed the Desktop
  // Why the watch ended, while it waits to try again.
  std::optional<std::string> waiting_error_;
  bool outage_told_ = false;
  std::chrono::milliseconds retry_;
  std::chrono::milliseconds limit_retry_;
  QTimer retry_timer_;
  std::uint64_t gathered_moved_ = 0;
  std::uint64_t gathered_failed_ = 0;
  std::string first_failure_;
};

}  // namespace tidex_lib::shell
