/*
 * Runs a Desktop watch on its own thread and turns what it reports into batches, page events and
 * notifications. The watch thread touches no member state: it posts queued calls, so that opening,
 * batches and endings are handled on the GUI thread. A batch then goes to the command worker, and
 * its outcome comes back to be sent to the page and added to the counts of the next notification.
 * When a watch ends with an error, it is either restarted at once or left to the retry timer.
 */
#include "shell/auto_organizer.hpp"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <utility>

#include "contract/payloads.hpp"
#include "contract/shell.hpp"
#include "core/bridge.hpp"
#include "core/error_text.hpp"
#include "shell/quit_signals.hpp"

namespace tidex_lib::shell {

AutoOrganizer::AutoOrganizer(platform::Platform& os, std::shared_ptr<state::AppState> state,
                             CommandWorker& worker, Hooks hooks, std::chrono::milliseconds settle,
                             std::chrono::milliseconds gather, std::chrono::milliseconds retry,
                             std::chrono::milliseconds limit_retry)
    : os_(os),
      state_(std::move(state)),
      worker_(worker),
      hooks_(std::move(hooks)),
      settle_(settle),
      retry_(retry),
      limit_retry_(limit_retry) {
  gather_timer_.setSingleShot(true);
  gather_timer_.setInterval(gather);
  connect(&gather_timer_, &QTimer::timeout, this, &AutoOrganizer::tell_gathered);
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this, [this] {
    // start() needs the previous thread joined, so a retry does nothing while a watch exists.
    if (enabled_ && !watching()) {
      start();
    }
  });
  // The watch thread raises this signal through a queued call, so resumed() runs on the GUI thread
  // like the other handlers.
  connect(this, &AutoOrganizer::opened, this, &AutoOrganizer::resumed);
}

AutoOrganizer::~AutoOrganizer() {
  stop();
}

void AutoOrganizer::configure(bool enabled, auto_organize::OrganizeSettings settings) {
  // Compares the periods in effect, before the old settings are overwritten. With 2000 ms from
  // construction, going from no setting to an explicit 2000 ms is no change and keeps the watch.
  const bool settle_changed =
      settings.settle.value_or(settle_) != settings_.settle.value_or(settle_);
  settings_ = std::move(settings);
  enabled_ = enabled;
  if (!enabled) {
    retry_timer_.stop();
    waiting_error_.reset();
    // Forgetting the outage here means that, once turned on again, the same problem is notified
    // anew.
    outage_told_ = false;
    stop();
    return;
  }
  if (watching() && settle_changed) {
    stop();  // a watch keeps the settle period it opened with
  }
  if (!watching()) {
    retry_timer_.stop();  // tried again now
    start();
  }
  // The page that configures may be one loaded again: it hears the state.
  tell_state();
}

// Sends nothing while a watch is still opening with no error waiting; resumed() tells the page
// once it is open.
void AutoOrganizer::tell_state() {
  if (waiting_error_) {
    hooks_.send(contract::kAutoStopped,
                contract::payloads::payload_json(
                    contract::payloads::AutoStopped{.error = *waiting_error_}));
  } else if (open_) {
    hooks_.send(contract::kAutoWatching, "null");
  }
}

void AutoOrganizer::resumed() {
  open_ = true;
  waiting_error_.reset();
  outage_told_ = false;
  hooks_.send(contract::kAutoWatching, "null");
}

// No thread may be joinable here, since assigning to a joinable std::thread ends the program.
// Callers check watching() or have joined first.
void AutoOrganizer::start() {
  watch_ = std::make_shared<auto_organize::DesktopWatch>(os_, state_->put_back,
                                                         settings_.settle.value_or(settle_));
  // The thread borrows the watch as a raw pointer. That holds because stop() and ended() both join
  // the thread before they release watch_.
  thread_ = std::thread([this, watch = watch_.get()] {
    // The quit requests are the GUI thread's, as for the worker.
    block_quit_signals();

    std::optional<CommandError> error;
    // A failure to open skips the loop and is posted to ended(), the same way as a failure of a
    // running watch.
    if (auto opened = watch->open(); !opened) {
      error = std::move(opened.error());
    } else {
      QMetaObject::invokeMethod(this, &AutoOrganizer::opened, Qt::QueuedConnection);
    }
    while (!error) {
      auto batch = watch->next_batch();
      if (!batch) {
        error = std::move(batch.error());
        break;
      }
      if (batch->empty()) {
        return;  // stopped: stop() joins this thread
      }
      QMetaObject::invokeMethod(
          this, [this, names = std::move(*batch)]() mutable { organize(std::move(names)); },
          Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this, [this, error = std::move(error)]() mutable { ended(std::move(error)); },
        Qt::QueuedConnection);
  });
}

// The order matters: the watch is told to stop so that next_batch() returns, then the thread is
// joined, and only then is the watch released. Calling it with no watch does nothing harmful, as
// the destructor may.
void AutoOrganizer::stop() {
  if (watch_) {
    watch_->stop();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  watch_.reset();
  open_ = false;
}

void AutoOrganizer::organize(std::vector<platform::NativeName> names) {
  if (!watching()) {
    return;  // turned off since the batch came due
  }
  // Written on the worker's thread before its outcome is handed over.
  auto outcome = std::make_shared<auto_organize::BatchOutcome>();
  // The task holds its own copy of the settings and a share of the watch, so a later configure()
  // or stop() neither changes nor frees what a queued batch uses.
  worker_.submit_task(
      [&os = os_, state = state_, settings = settings_, watch = watch_, names = std::move(names),
       outcome]() -> std::optional<CallResult> {
        auto organised = auto_organize::organize_batch(os, *state, settings, *watch, names);
        if (!organised) {
          // A batch that fails as a whole is reported as one text, with the outcome's other fields
          // left at their defaults.
          outcome->told.push_back(error_text(organised.error()));
        } else {
          *outcome = std::move(*organised);
        }
        if (outcome->moved == 0 && outcome->told.empty()) {
          return std::nullopt;  // nothing moved, and no failure that was not told before
        }
        // When it ended: the page hears of it later when it is away.
        return CallResult(organized_payload(*outcome, QDateTime::currentMSecsSinceEpoch()));
      },
      [self = QPointer(this), outcome](std::optional<CallResult> result) {
        if (!self || !result || !*result) {
          return;
        }
        self->hooks_.send(contract::kAutoOrganized, **result);
        self->batch_done(*outcome);
      });
}

std::string AutoOrganizer::organized_payload(const auto_organize::BatchOutcome& outcome,
                                             std::int64_t at_ms) {
  // Only the texts are cut: with 7 told failures the payload lists the first 5, while the failed
  // count is passed on unchanged.
  const auto shown = outcome.told.begin() +
                     static_cast<std::ptrdiff_t>(std::min(outcome.told.size(), kMaxErrorsTold));
  return contract::payloads::payload_json(contract::payloads::AutoOrganized{
      .moved = outcome.moved,
      .failed = outcome.failed,
      .errors = std::vector<std::string>(outcome.told.begin(), shown),
      .at = static_cast<std::uint64_t>(at_ms),
      .batch = outcome.record});
}

std::string AutoOrganizer::fold_organized(std::string_view older, std::string_view newer) {
  // Parsing without exceptions gives a discarded value for malformed text; it is not an object, so
  // it adds zero counts, no errors and no record.
  const nlohmann::json first = nlohmann::json::parse(older, nullptr, false);
  const nlohmann::json second = nlohmann::json::parse(newer, nullptr, false);
  const auto count = [](const nlohmann::json& payload, const char* key) -> std::uint64_t {
    const auto found = payload.is_object() ? payload.find(key) : payload.end();
    return found != payload.end() && found->is_number_unsigned() ? found->get<std::uint64_t>() : 0;
  };
  std::vector<std::string> errors;
  for (const nlohmann::json* payload : {&first, &second}) {
    if (!payload->is_object() || !payload->contains("errors") || !(*payload)["errors"].is_array()) {
      continue;
    }
    // The older texts take their places first: 4 older and 3 newer ones give the 4 older and 1
    // newer.
    for (const nlohmann::json& error : (*payload)["errors"]) {
      if (error.is_string() && errors.size() < kMaxErrorsTold) {
        errors.push_back(error.get<std::string>());
      }
    }
  }
  // The folded event opens to a record only when one batch made all its
  // moves: a record holds one batch's.
  const auto record = [&](const nlohmann::json& payload) -> std::optional<std::uint64_t> {
    if (payload.is_object() && payload.contains("batch") && payload["batch"].is_number_unsigned()) {
      return payload["batch"].get<std::uint64_t>();
    }
    return std::nullopt;
  };
  std::optional<std::uint64_t> batch;
  // For example, 3 moved then 0 moved keeps the older record; 0 then 2 keeps the newer; 3 then 2
  // keeps none. If neither moved a file, the newer's record is taken, if it has one.
  if (count(first, "moved") == 0) {
    batch = record(second);
  } else if (count(second, "moved") == 0) {
    batch = record(first);
  }
  return contract::payloads::payload_json(
      contract::payloads::AutoOrganized{.moved = count(first, "moved") + count(second, "moved"),
                                        .failed = count(first, "failed") + count(second, "failed"),
                                        .errors = std::move(errors),
                                        .at = count(second, "at"),
                                        .batch = batch});
}

void AutoOrganizer::batch_done(const auto_organize::BatchOutcome& outcome) {
  gathered_moved_ += outcome.moved;
  if (!outcome.told.empty()) {
    // The reason kept is that of the first failure since the last notification, so it is replaced
    // only while the count is zero.
    if (gathered_failed_ == 0) {
      first_failure_ = outcome.told.front();
    }
    gathered_failed_ += outcome.told.size();
  }
  // A running timer is not restarted, so a steady flow of batches cannot put the notification off.
  if ((gathered_moved_ > 0 || gathered_failed_ > 0) && !gather_timer_.isActive()) {
    gather_timer_.start();
  }
}

void AutoOrganizer::tell_gathered() {
  // Taking the counts and zeroing them together starts the next gathering afresh.
  const std::uint64_t moved = std::exchange(gathered_moved_, 0);
  const std::uint64_t failed = std::exchange(gathered_failed_, 0);
  QStringList lines;
  if (moved > 0) {
    lines << QStringLiteral("自動整理: %1 個のファイルを拡張子別に移動しました。").arg(moved);
  }
  if (failed > 0) {
    lines << QStringLiteral("%1 個のファイルを整理できませんでした").arg(failed)
          << QString::fromStdString(first_failure_);
  }
  if (!lines.isEmpty()) {
    hooks_.notify(QStringLiteral("Tidex"), lines.join(QLatin1Char('\n')));
  }
}

void AutoOrganizer::ended(std::optional<CommandError> error) {
  // The thread posts this call as its last step, so the join is short. It must come before the
  // watch is released and before any start() below.
  if (thread_.joinable()) {
    thread_.join();
  }
  watch_.reset();
  open_ = false;
  if (!error || !enabled_) {
    return;
  }
  const std::string text = error_text(*error);
  // A retry that fails as the one before has nothing new for the page.
  if (!waiting_error_ || *waiting_error_ != text) {
    hooks_.send(contract::kAutoStopped,
                contract::payloads::payload_json(contract::payloads::AutoStopped{.error = text}));
  }
  // This path returns without setting the waiting error or the timer; the page hears that watching
  // resumed when the new watch opens.
  if (error->kind == CommandError::Kind::kWatchedDesktopChanged) {
    // Said, then watched afresh: what stands on the new Desktop stays.
    hooks_.notify(QStringLiteral("Tidex"), QString::fromStdString(text));
    start();
    return;
  }
  waiting_error_ = text;
  // The flag is cleared only when a watch opens or watching is turned off. If a retry fails with
  // another reason, the page gets the new text but no second notification appears.
  if (!outage_told_) {
    outage_told_ = true;
    hooks_.notify(QStringLiteral("Tidex"),
                  QStringLiteral("自動整理を待機しています: ") + QString::fromStdString(text));
  }
  retry_timer_.start(error->kind == CommandError::Kind::kWatchLimit ? limit_retry_ : retry_);
}

}  // namespace tidex_lib::shell
