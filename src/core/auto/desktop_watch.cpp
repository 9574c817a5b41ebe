/*
 * Turns what arrives on the Desktop into batches of names and has each batch organised. open()
 * pins the folder, starts the watch and hands the names already there to the tracker; next_batch()
 * then loops, feeding folder events to the tracker and sleeping until a batch is due.
 * organize_batch() takes such a batch, runs the moves and gives failed names back through
 * DesktopWatch::failed(), which makes them pending again. The tracker is shared by these calls
 * under one mutex, while stop() and interrupt() use only atomics. open() must have succeeded
 * before next_batch() is called, as the loop uses the watch unchecked.
 */
#include "core/auto/desktop_watch.hpp"

#include <utility>

#include "core/error_text.hpp"
#include "platform/names.hpp"

namespace tidex_lib::auto_organize {

commands::Result<std::shared_ptr<const platform::FolderHandle>> open_desktop(
    platform::Platform& os) {
  auto desktop = commands::locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  auto opened = os.open_folder(*desktop);
  if (!opened) {
    return std::unexpected(opened.error().kind == platform::ErrorKind::kNotFound
                               ? CommandError::of(CommandError::Kind::kNoDesktop, *desktop)
                               : CommandError::system(opened.error(), *desktop));
  }
  return std::shared_ptr<const platform::FolderHandle>(std::move(*opened));
}

commands::Result<commands::NamedFilesOrganized> organize_arrivals(
    platform::Platform& os, state::AppState& state, const OrganizeSettings& settings,
    std::shared_ptr<const platform::FolderHandle> desktop, const std::vector<NativeName>& names) {
  // The settle period in the settings plays no part here; only the prefix and the exclusions shape
  // the moves.
  return commands::organize_named_files(os, state, std::move(desktop), settings.prefix,
                                        settings.excluded, names, state::BatchOrigin::kAutomatic);
}

commands::Result<BatchOutcome> organize_batch(platform::Platform& os, state::AppState& state,
                                              const OrganizeSettings& settings, DesktopWatch& watch,
                                              const std::vector<NativeName>& names) {
  auto organised = organize_arrivals(os, state, settings, watch.desktop_folder(), names);
  if (!organised) {
    return std::unexpected(std::move(organised.error()));
  }
  BatchOutcome outcome{organised->moved, organised->record, 0, {}};
  std::vector<NativeName> failed;
  // Runs parallel to `failed`, one reason per name. The pointers lead into organised->failures, so
  // `organised` must outlive them unchanged.
  std::vector<const CommandError*> reasons;
  for (std::size_t i = 0; i < organised->failed.size(); ++i) {
    const std::filesystem::path path = watch.desktop() / organised->failed[i];
    // Taken by someone else meanwhile: nothing is left to move.
    if (!os.entry_exists(path)) {
      continue;
    }
    failed.push_back(organised->failed[i]);
    reasons.push_back(&organised->failures[i]);
  }
  outcome.failed = failed.size();
  // The flags come back in the order of `failed`, so one index serves the name, its flag and its
  // reason. Repeated failures count in outcome.failed but add no text.
  const std::vector<bool> first = watch.failed(failed);
  for (std::size_t i = 0; i < failed.size(); ++i) {
    if (first[i]) {
      outcome.told.push_back(commands::path_text(watch.desktop() / failed[i]) + ": " +
                             error_text(*reasons[i]));
    }
  }
  return outcome;
}

DesktopWatch::DesktopWatch(platform::Platform& os, state::PutBackLog& put_back,
                           std::chrono::milliseconds settle, Now now)
    : os_(os), put_back_(put_back), now_(std::move(now)), tracker_(settle) {}

DesktopWatch::~DesktopWatch() {
  // Without a watch there is nothing to undo: the failing paths of open() have already turned
  // listening off.
  if (watch_) {
    put_back_.listen(false);
  }
}

commands::Result<void> DesktopWatch::open() {
  auto opened = open_desktop(os_);
  if (!opened) {
    return std::unexpected(std::move(opened.error()));
  }
  opened_ = std::move(*opened);
  desktop_ = opened_->path();
  // Listening first: an undo that runs while the Desktop is listed is not
  // missed.
  put_back_.listen(true);
  // The watch before the listing: what arrives in between is in both, and
  // the listing's names stay.
  auto watch = os_.watch_folder(desktop_);
  if (!watch) {
    put_back_.listen(false);
    return std::unexpected(CommandError::system(watch.error(), desktop_));
  }
  watch_ = std::move(*watch);
  // Published only once the watch exists. A stop() that comes earlier finds null and wakes
  // nothing, but its flag stays set and next_batch() returns at once.
  waking_.store(watch_.get());
  std::vector<NativeName> present;
  auto listed = commands::for_each_entry(os_, desktop_, [&](commands::FolderEntry& entry) {
    present.emplace_back(entry.name);
    return commands::Result<void>{};
  });
  if (!listed) {
    // Cleared before the watch is destroyed, so that a later stop() or interrupt() finds null
    // rather than a dangling pointer.
    waking_.store(nullptr);
    watch_.reset();
    put_back_.listen(false);
    return std::unexpected(std::move(listed.error()));
  }
  std::scoped_lock lock(mutex_);
  tracker_.start(present);
  return {};
}

void DesktopWatch::stop() {
  // The flag is set before the wake: a woken next_batch() reads it at the head of its loop, and in
  // the other order could go back to sleep without seeing it.
  stopped_.store(true);
  if (platform::FolderWatch* watch = waking_.load()) {
    watch->wake();
  }
}

void DesktopWatch::interrupt() {
  interrupted_.store(true);
  if (platform::FolderWatch* watch = waking_.load()) {
    watch->wake();
  }
}

// The caller holds mutex_. Only places directly on the Desktop count: with the Desktop at
// /home/u/Desktop, /home/u/Desktop/a.pdf marks "a.pdf", while /home/u/Desktop/PDF/a.pdf is skipped
// because its parent differs.
void DesktopWatch::take_put_back() {
  for (const std::filesystem::path& place : put_back_.take()) {
    if (place.parent_path() == desktop_) {
      NativeName name = place.filename().native();
      tracker_.keep(name);
      coming_back_.insert(std::move(name));
    }
  }
}

bool DesktopWatch::came_back(const platform::WatchEvent& event) {
  if (event.is_folder || event.name.empty() || event.kind == platform::WatchEventKind::kRemoved ||
      event.kind == platform::WatchEventKind::kOverflow ||
      event.kind == platform::WatchEventKind::kFolderGone) {
    return false;
  }
  const auto found = coming_back_.find(NativeName(event.name));
  if (found == coming_back_.end()) {
    return false;
  }
  // A removal read since (the move that undo takes back) cleared the mark.
  tracker_.keep(*found);
  // Erased last, since `found` supplies the name to keep(). The mark covers one arrival; later
  // events of the name go to the tracker as usual.
  coming_back_.erase(found);
  return true;
}

commands::Result<void> DesktopWatch::still_pinned() {
  auto configured = commands::locate_desktop(os_);
  if (!configured) {
    return std::unexpected(std::move(configured.error()));
  }
  if (*configured != desktop_) {
    return std::unexpected(
        CommandError::of(CommandError::Kind::kWatchedDesktopChanged, *configured));
  }
  auto now = os_.open_folder(desktop_);
  if (!now) {
    return std::unexpected(CommandError::of(CommandError::Kind::kNoDesktop, desktop_));
  }
  // An equal path is not enough: a link retargeted to another folder keeps its path but gives a
  // different identity.
  if ((*now)->identity() != opened_->identity()) {
    return std::unexpected(CommandError::of(CommandError::Kind::kWatchedDesktopChanged, desktop_));
  }
  return {};
}

commands::Result<void> DesktopWatch::relist() {
  std::vector<ArrivalTracker::Listed> present;
  auto listed = commands::for_each_entry(os_, desktop_, [&](commands::FolderEntry& entry) {
    present.push_back({NativeName(entry.name), entry.kind == platform::EntryKind::kFolder});
    return commands::Result<void>{};
  });
  if (!listed) {
    return std::unexpected(std::move(listed.error()));
  }
  // After the listing and before the comparison, so an entry that undo put back while the folder
  // was being listed is kept rather than taken for an arrival. The caller holds mutex_.
  take_put_back();
  tracker_.relist(present, now_());
  return {};
}

std::vector<bool> DesktopWatch::failed(const std::vector<NativeName>& names) {
  std::vector<bool> first;
  first.reserve(names.size());
  {
    std::scoped_lock lock(mutex_);
    const Instant now = now_();
    for (const NativeName& name : names) {
      first.push_back(tracker_.failed(name, now));
    }
  }
  // The lock is released by now, so the woken next_batch() can take it and compute the new due
  // time.
  if (!names.empty()) {
    if (platform::FolderWatch* watch = waking_.load()) {
      watch->wake();  // the next batch may be due sooner now
    }
  }
  return first;
}

commands::Result<std::vector<NativeName>> DesktopWatch::next_batch() {
  std::unique_lock lock(mutex_);
  // stop() is lasting, as its flag is only read; interrupt() is used up by the exchange, so it
  // ends one call and the next waits again.
  while (!stopped_.load() && !interrupted_.exchange(false)) {
    take_put_back();
    const Instant now = now_();
    std::optional<std::chrono::milliseconds> timeout;
    if (const std::optional<Instant> due = tracker_.due()) {
      if (*due <= now) {
        std::vector<NativeName> batch = tracker_.take_batch(now);
        if (!batch.empty()) {
          // Checked after the batch is taken but before it is handed out, so no name is returned
          // for a Desktop that has changed.
          if (auto pinned = still_pinned(); !pinned) {
            return std::unexpected(std::move(pinned.error()));
          }
          return batch;
        }
      }
      // Rounded up: waking before the batch is due would only wait again.
      timeout = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    }
    // Released for the wait, so that failed() and pending() on other threads are not blocked until
    // the next event.
    lock.unlock();
    auto events = watch_->next(timeout);
    lock.lock();
    if (!events) {
      return std::unexpected(CommandError::system(events.error(), desktop_));
    }
    // The events came after the undo that told of its places.
    take_put_back();
    const Instant seen = now_();
    bool lost = false;
    for (const platform::WatchEvent& event : *events) {
      if (event.kind == platform::WatchEventKind::kFolderGone) {
        return std::unexpected(CommandError::of(CommandError::Kind::kNoDesktop, desktop_));
      }
      if (event.kind == platform::WatchEventKind::kOverflow) {
        // Only noted here: the rest of the events go to the tracker first, and one listing then
        // covers however many overflows were read together.
        lost = true;
        continue;
      }
      if (!came_back(event)) {
        tracker_.saw(event, seen);
      }
    }
    if (lost) {
      if (auto listed = relist(); !listed) {
        return std::unexpected(std::move(listed.error()));
      }
    }
  }
  // Reached only through stop() or interrupt(), so an empty batch tells the caller that nothing
  // was due.
  return std::vector<NativeName>{};
}

}  // namespace tidex_lib::auto_organize
