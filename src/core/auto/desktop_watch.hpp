#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/auto/arrivals.hpp"
#include "core/auto/organize_settings.hpp"
#include "core/commands/desktop.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/state/app_state.hpp"
#include "platform/platform.hpp"

// Organising the files that arrive on the Desktop, as they arrive.
namespace tidex_lib::auto_organize {

// The configured Desktop, opened. Fails with kNoDesktop when there is none
// (or it went before it could be opened), else with the opening's error.
commands::Result<std::shared_ptr<const platform::FolderHandle>> open_desktop(
    platform::Platform& os);

// Organises one batch of arrivals on `desktop` (opened before: the watch's)
// exactly as organize_files would organise those names (the same selection,
// the same moves), recorded in the history as one automatic batch. A failed
// move is in the outcome's failures; the other names went on.
commands::Result<commands::NamedFilesOrganized> organize_arrivals(
    platform::Platform& os, state::AppState& state, const OrganizeSettings& settings,
    std::shared_ptr<const platform::FolderHandle> desktop, const std::vector<NativeName>& names);

class DesktopWatch;

// What one batch came to, as the user is told of it: the files moved, the
// files that could not be (retried ones included), and the failures to tell
// of, each a file's first in a row, as "{path}: {reason}".
struct BatchOutcome {
  std::uint64_t moved = 0;
  std::optional<std::uint64_t> record;  // the history's record of the moves, when one was made
  std::uint64_t failed = 0;
  std::vector<std::string> told;
};

// Organises `names`, a batch that `watch` handed out, as organize_arrivals
// does on the Desktop the watch opened, and hands the failures back to the watch, which tries them
// again later (DesktopWatch::failed). A file gone by the time it was to move (as when another
// program took it) is passed over, neither retried nor told. Fails only when there is no Desktop.
commands::Result<BatchOutcome> organize_batch(platform::Platform& os, state::AppState& state,
                                              const OrganizeSettings& settings, DesktopWatch& watch,
                                              const std::vector<NativeName>& names);

// Watches the Desktop and hands out the batches of arrivals as they become
// due (see ArrivalTracker). The Desktop is pinned when the watch opens: the
// batches move relative to the folder opened then, and before each batch
// the configured Desktop must still be that folder (its path and its
// identity), else the watch ends. What stands on the Desktop when the watch opens
// stays; so do the entries that undo puts back (told through `put_back`,
// which the watch listens to while it lives). When events are lost, one
// listing of the Desktop finds what arrived meanwhile.
class DesktopWatch {
 public:
  using Now = std::function<Instant()>;

  // `now` is the clock of the settle period (steady_clock::now in the
  // program; tests give their own).
  DesktopWatch(
      platform::Platform& os, state::PutBackLog& put_back,
      std::chrono::milliseconds settle = kDefaultSettle,
      Now now = [] { return std::chrono::steady_clock::now(); });
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

  // Finds the Desktop, opens it and its watch, then lists it. Fails with
  // the Desktop's error, or with the watch's or the listing's.
  commands::Result<void> open();

  // Waits, with no polling, until a batch is due and returns it (never
  // empty then), or until stop() or interrupt() and returns an empty batch.
  // Fails when the Desktop was deleted, moved or unmounted (as when there is
  // no Desktop), with kWatchedDesktopChanged when the configured Desktop is
  // no longer the folder opened (another path configured, or its path now
  // naming another folder, as a link retargeted), or when the events or a
  // listing could not be read; the watch has ended then.
  commands::Result<std::vector<NativeName>> next_batch();

  // Makes next_batch() return an empty batch at once, now and from then
  // on. Safe from any thread (open() may be running on another) and from a
  // signal handler.
  void stop();
  // Makes the next_batch() in progress, or the next one, return an empty
  // batch; later calls wait again. Safe from any thread.
  void interrupt();

  // The moves of `names` failed: each is pending again and tried after its
  // back-off (ArrivalTracker::failed). Returns, name by name, whether it is
  // that name's first failure in a row. Safe from any thread: a
  // next_batch() in progress wakes to wait for the new due time.
  std::vector<bool> failed(const std::vector<NativeName>& names);

  // The Desktop watched (empty before open()).
  const std::filesystem::path& desktop() const { return desktop_; }
  // The Desktop as opened when the watch opened (null before open()): what
  // the batches move relative to.
  std::shared_ptr<const platform::FolderHandle> desktop_folder() const { return opened_; }
  // The arrivals waiting for their batch.
  std::size_t pending() const {
    std::scoped_lock lock(mutex_);
    return tracker_.pending();
  }

 private:
  commands::Result<void> relist();
  // Succeeds while the configured Desktop is still the one opened.
  commands::Result<void> still_pinned();
  void take_put_back();
  // True when `event` is the arrival of an entry that undo put back, which
  // stays from then on.
  bool came_back(const platform::WatchEvent& event);

  platform::Platform& os_;
  state::PutBackLog& put_back_;
  Now now_;
  // Guards the tracker and coming_back_: failed() may come from the thread
  // that organises while next_batch() waits on its own.
  mutable std::mutex mutex_;
  ArrivalTracker tracker_;
  // The names undo told of whose arrival has not been read yet: the removal
  // of the move it takes back may be read after it told, and must not make
  // them arrivals.
  std::unordered_set<NativeName> coming_back_;
  std::filesystem::path desktop_;
  std::shared_ptr<const platform::FolderHandle> opened_;
  std::unique_ptr<platform::FolderWatch> watch_;
  // The open watch, for stop() and interrupt() from other threads.
  std::atomic<platform::FolderWatch*> waking_ = nullptr;
  std::atomic<bool> stopped_ = false;
  std::atomic<bool> interrupted_ = false;
};

}  // namespace tidex_lib::auto_organize
