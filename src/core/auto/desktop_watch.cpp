#include "core/auto/desktop_watch.hpp"

#include <utility>

namespace tidex_lib::auto_organize {

commands::Result<commands::NamedFilesOrganized> organize_arrivals(
    platform::Platform& os, state::AppState& state, const OrganizeSettings& settings,
    const std::vector<NativeName>& names) {
  return commands::organize_named_files(os, state, settings.prefix, settings.excluded, names,
                                        state::BatchOrigin::kAutomatic);
}

DesktopWatch::DesktopWatch(platform::Platform& os, state::PutBackLog& put_back,
                           std::chrono::milliseconds settle, Now now)
    : os_(os), put_back_(put_back), now_(std::move(now)), tracker_(settle) {}

DesktopWatch::~DesktopWatch() {
  if (watch_) {
    put_back_.listen(false);
  }
}

commands::Result<void> DesktopWatch::open() {
  auto desktop = commands::locate_desktop(os_);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  desktop_ = std::move(*desktop);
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
  waking_.store(watch_.get());
  std::vector<NativeName> present;
  auto listed = commands::for_each_entry(os_, desktop_, [&](commands::FolderEntry& entry) {
    present.emplace_back(entry.name);
    return commands::Result<void>{};
  });
  if (!listed) {
    waking_.store(nullptr);
    watch_.reset();
    put_back_.listen(false);
    return std::unexpected(std::move(listed.error()));
  }
  tracker_.start(present);
  return {};
}

void DesktopWatch::stop() {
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
  coming_back_.erase(found);
  return true;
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
  take_put_back();
  tracker_.relist(present, now_());
  return {};
}

commands::Result<std::vector<NativeName>> DesktopWatch::next_batch() {
  while (!stopped_.load() && !interrupted_.exchange(false)) {
    take_put_back();
    const Instant now = now_();
    std::optional<std::chrono::milliseconds> timeout;
    if (const std::optional<Instant> due = tracker_.due()) {
      if (*due <= now) {
        std::vector<NativeName> batch = tracker_.take_batch(now);
        if (!batch.empty()) {
          return batch;
        }
      }
      // Rounded up: waking before the batch is due would only wait again.
      timeout = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    }
    auto events = watch_->next(timeout);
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
  return std::vector<NativeName>{};
}

}  // namespace tidex_lib::auto_organize
