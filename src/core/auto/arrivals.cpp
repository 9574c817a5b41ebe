/*
 * Decides when names that turn up in a folder have been quiet long enough to be acted on. Events
 * and listings make a name either kept, which means left alone, or pending with the time of its
 * last change. Pending names wait in ready_ or retries_, both ordered by time, unless an
 * in-progress file holds them back. due() reads the next deadline from those sets, and
 * take_batch() turns what has settled from pending into kept. A name reported through failed()
 * becomes pending again with a back-off. start() discards all of this and begins from the names
 * present.
 */
#include "core/auto/arrivals.hpp"

#include <algorithm>
#include <functional>

namespace tidex_lib::auto_organize {
namespace {

using commands::is_word_owner;
using commands::word_owner_tail;
using platform::WatchEventKind;

}  // namespace

// kept_ holds these hashes instead of names, so inserting, erasing and looking up must use this
// same function.
std::uint64_t ArrivalTracker::hash(NativeNameView name) {
  return static_cast<std::uint64_t>(std::hash<NativeNameView>{}(name));
}

// Names already present become kept, so later writes to them do not make them arrivals.
// In-progress names are also counted, so that a final name turning up later is held from its first
// moment.
void ArrivalTracker::start(const std::vector<NativeName>& present) {
  kept_.clear();
  pending_.clear();
  ready_.clear();
  retries_.clear();
  failures_.clear();
  by_order_.clear();
  in_progress_.clear();
  in_progress_for_.clear();
  word_owner_tail_for_.clear();
  removed_.clear();
  last_change_.reset();
  kept_.reserve(present.size());
  for (const NativeName& name : present) {
    kept_.insert(hash(name));
    if (is_in_progress_name(name)) {
      in_progress_stands(name);
    }
  }
}

void ArrivalTracker::saw(const platform::WatchEvent& event, Instant now) {
  if (event.kind == WatchEventKind::kOverflow || event.kind == WatchEventKind::kFolderGone ||
      event.name.empty()) {
    return;
  }
  const NativeNameView name = event.name;
  if (event.kind == WatchEventKind::kRemoved && !event.is_folder) {
    removed(name);  // before anything forgets what it was
  }
  // Tested before is_folder, so a folder with an in-progress name holds back its final name too.
  if (is_in_progress_name(name)) {
    if (event.kind == WatchEventKind::kRemoved) {
      in_progress_gone(name, now);
    } else {
      in_progress_stands(name);
    }
    return;
  }
  if (event.is_folder) {
    if (event.kind == WatchEventKind::kRemoved) {
      forget(name);
    }
    return;
  }
  switch (event.kind) {
    case WatchEventKind::kMovedIn:
      moved_in(name, event.from, now);
      break;
    case WatchEventKind::kWritten:
    case WatchEventKind::kLinked:
      arrive(name, now);
      break;
    // These only restart the wait of a name that is already pending; here it takes a write, a link
    // or a move to make a name pending.
    case WatchEventKind::kCreated:
    case WatchEventKind::kModified:
      touch(name, now);
      break;
    case WatchEventKind::kRemoved:
      forget(name);
      break;
    case WatchEventKind::kOverflow:
    case WatchEventKind::kFolderGone:
      break;
  }
}

void ArrivalTracker::keep(NativeNameView name) {
  forget(name);
  kept_.insert(hash(name));
}

// Compares a full listing with the state: unknown files arrive, vanished names are dropped, and
// pending names still present keep their times. Arrivals are added last, once kept_ is replaced
// and the in-progress counts are current, because arrive() depends on both.
void ArrivalTracker::relist(const std::vector<Listed>& present, Instant now) {
  std::unordered_set<std::uint64_t> kept;
  std::unordered_set<NativeNameView> names;
  std::vector<NativeNameView> arrived;
  kept.reserve(present.size());
  names.reserve(present.size());
  for (const Listed& entry : present) {
    const NativeNameView name = entry.name;
    names.insert(name);
    if (is_in_progress_name(name)) {
      in_progress_stands(name);
      kept.insert(hash(name));
    } else if (entry.is_folder || kept_.contains(hash(name))) {
      kept.insert(hash(name));
    } else if (!pending_.contains(NativeName(name))) {
      arrived.push_back(name);
    }
  }
  kept_ = std::move(kept);
  // Collected first, because forget() erases from pending_ and would invalidate the iterator of
  // the loop.
  std::vector<NativeName> gone;
  for (const auto& [name, pending] : pending_) {
    if (!names.contains(name)) {
      gone.push_back(name);
    }
  }
  for (const NativeName& name : gone) {
    forget(name);
  }
  std::vector<NativeName> gone_in_progress;
  for (const NativeName& name : in_progress_) {
    if (!names.contains(name)) {
      gone_in_progress.push_back(name);
    }
  }
  for (const NativeName& name : gone_in_progress) {
    in_progress_gone(name, now);
  }
  for (NativeNameView name : arrived) {
    arrive(name, now);
  }
}

// A batch waits until changes have stopped for settle_, but a steady stream of them cannot
// postpone it past `longest`, counted from the oldest ready name. With settle_ at 2 s,
// kLongestExtraWait no shorter, and names changed at 0, 1 and 3 s, quiet is 5 s and longest is 4
// s, so the batch is due at 4 s. Held names are in neither set and cause no deadline.
std::optional<Instant> ArrivalTracker::due() const {
  std::optional<Instant> when;
  if (!ready_.empty() && last_change_) {
    const Instant oldest = ready_.begin()->first;
    const Instant quiet = *last_change_ + settle_;
    const Instant longest = oldest + settle_ + std::min(settle_, kLongestExtraWait);
    when = std::max(oldest + settle_, std::min(quiet, longest));
  }
  if (!retries_.empty() && (!when || retries_.begin()->first < *when)) {
    when = retries_.begin()->first;
  }
  return when;
}

// In the example of due(), a call at 4 s takes the names changed at 0 and 1 s; the one changed at
// 3 s has not settled and stays for a later batch.
std::vector<NativeName> ArrivalTracker::take_batch(Instant now) {
  std::vector<NativeName> batch;
  const std::optional<Instant> when = due();
  if (!when || now < *when) {
    return batch;
  }
  const auto take = [&](std::set<Ready>& from) {
    const std::uint64_t order = from.begin()->second;
    from.erase(from.begin());
    const auto found = by_order_.find(order);
    // Copied before the erasures, as by_order_ points at the key stored in pending_.
    NativeName name = *found->second;
    by_order_.erase(found);
    pending_.erase(name);
    kept_.insert(hash(name));
    batch.push_back(std::move(name));
  };
  // The failed names whose back-off has passed go with the batch.
  while (!retries_.empty() && retries_.begin()->first <= now) {
    take(retries_);
  }
  while (!ready_.empty() && ready_.begin()->first + settle_ <= now) {
    take(ready_);
  }
  return batch;
}

// Makes a taken name pending again with a retry time. The failure count outlives a mere change of
// the file, since stamp() leaves it alone; forget() clears it, after which the next failure counts
// as the first and returns true again.
bool ArrivalTracker::failed(NativeNameView name, Instant now) {
  NativeName key(name);
  const std::uint32_t failures = ++failures_[key];
  kept_.erase(hash(name));
  if (pending_.contains(key)) {
    return failures == 1;  // it changed since: it is tried once it settles
  }
  // 1 s, 2 s, 4 s, ... up to the longest back-off.
  constexpr std::uint32_t kMostDoublings = 20;
  // The first failure shifts by 0 and the third by 2, giving four times kFirstRetry unless
  // kLongestRetry is shorter. The limit on doublings keeps the shift within 64 bits however many
  // failures add up.
  const auto delay = std::min<std::chrono::milliseconds>(
      kFirstRetry * (std::uint64_t{1} << std::min(failures - 1, kMostDoublings)), kLongestRetry);
  Pending pending{now, next_order_++, is_held(key), now + delay};
  auto placed = pending_.emplace(std::move(key), pending).first;
  by_order_.emplace(pending.order, &placed->first);
  ready(placed->second);
  return failures == 1;
}

void ArrivalTracker::arrive(NativeNameView name, Instant now) {
  if (is_kept(name)) {
    return;
  }
  last_change_ = now;
  NativeName key(name);
  if (auto found = pending_.find(key); found != pending_.end()) {
    stamp(found->first, found->second, now);
    return;
  }
  // The order number is unique, so names changed at the same instant stay distinct in the sets,
  // and by_order_ leads from it back to the name.
  Pending pending{now, next_order_++, is_held(key), std::nullopt};
  auto [placed, inserted] = pending_.emplace(std::move(key), pending);
  by_order_.emplace(pending.order, &placed->first);
  ready(placed->second);
}

void ArrivalTracker::touch(NativeNameView name, Instant now) {
  if (auto found = pending_.find(NativeName(name)); found != pending_.end()) {
    last_change_ = now;
    stamp(found->first, found->second, now);
  }
}

void ArrivalTracker::forget(NativeNameView name) {
  kept_.erase(hash(name));
  failures_.erase(NativeName(name));
  if (auto found = pending_.find(NativeName(name)); found != pending_.end()) {
    // Finds the set entry by the stored times and order, so it runs before the record is erased.
    unready(found->second);
    by_order_.erase(found->second.order);
    pending_.erase(found);
  }
}

// The old times are part of the key in ready_ or retries_, so the entry must leave its set before
// they change and join again afterwards; otherwise a stale key would remain.
void ArrivalTracker::stamp(const NativeName& /*name*/, Pending& pending, Instant now) {
  unready(pending);
  // A failed name that changes is an arrival again: it settles first.
  pending.changed = now;
  pending.retry_at.reset();
  ready(pending);
}

void ArrivalTracker::unready(const Pending& pending) {
  if (pending.held) {
    return;
  }
  if (pending.retry_at) {
    retries_.erase({*pending.retry_at, pending.order});
  } else {
    ready_.erase({pending.changed, pending.order});
  }
}

void ArrivalTracker::ready(const Pending& pending) {
  if (pending.held) {
    return;
  }
  if (pending.retry_at) {
    retries_.insert({*pending.retry_at, pending.order});
  } else {
    ready_.insert({pending.changed, pending.order});
  }
}

void ArrivalTracker::in_progress_stands(NativeNameView name) {
  // Repeated events for one name must not raise the counts again, as its removal lowers them once.
  if (!in_progress_.emplace(name).second) {
    return;
  }
  const std::optional<NativeName> final_name = final_name_of(name);
  if (!final_name) {
    return;
  }
  // A count rather than a flag, because several in-progress names can stand for one final name;
  // the hold lasts until the last of them is gone.
  ++in_progress_for_[*final_name];
  if (is_word_owner(name)) {
    ++word_owner_tail_for_[*final_name];
  }
  // A new in-progress name can only add holds, and rehold() uses the time only when it releases
  // one, so an empty instant will do.
  rehold(name, Instant{});
}

void ArrivalTracker::in_progress_gone(NativeNameView name, Instant now) {
  if (in_progress_.erase(NativeName(name)) == 0) {
    return;
  }
  const std::optional<NativeName> final_name = final_name_of(name);
  if (!final_name) {
    return;
  }
  const auto uncount = [&](std::unordered_map<NativeName, int>& counts) {
    if (const auto counted = counts.find(*final_name);
        counted != counts.end() && --counted->second == 0) {
      counts.erase(counted);
    }
  };
  uncount(in_progress_for_);
  if (is_word_owner(name)) {
    uncount(word_owner_tail_for_);
  }
  rehold(name, now);
}

// A name is held when an in-progress name stands for exactly that name, or when its tail matches
// that of a Word owner file.
bool ArrivalTracker::is_held(NativeNameView name) const {
  const NativeName key(name);
  if (in_progress_for_.contains(key)) {
    return true;
  }
  if (word_owner_tail_for_.empty()) {
    return false;
  }
  const std::optional<NativeNameView> tail = word_owner_tail(name);
  return tail && word_owner_tail_for_.contains(NativeName(*tail));
}

// Runs after the counts have changed, and only for a name that has a final name. It recomputes the
// hold of each pending name concerned, so one that another in-progress file still holds is left as
// it is.
void ArrivalTracker::rehold(NativeNameView name, Instant now) {
  const std::optional<NativeName> final_name = final_name_of(name);
  std::vector<Pending*> affected;
  if (auto found = pending_.find(*final_name); found != pending_.end()) {
    affected.push_back(&found->second);
  }
  if (is_word_owner(name)) {
    // The names it stands for by their tail: few owner files come and go.
    for (auto& [pending_name, pending] : pending_) {
      const std::optional<NativeNameView> tail = word_owner_tail(pending_name);
      if (tail && *tail == *final_name && pending_name != *final_name) {
        affected.push_back(&pending);
      }
    }
  }
  for (Pending* pending : affected) {
    const NativeName& pending_name = *by_order_.at(pending->order);
    const bool held = is_held(pending_name);
    if (held == pending->held) {
      continue;
    }
    if (held) {
      // unready() and ready() do nothing for held entries, so the flag is set after leaving the
      // sets here and cleared before rejoining them below.
      unready(*pending);
      pending->held = true;
      continue;
    }
    // What the download left is new from now on: it waits a whole settle period.
    pending->held = false;
    pending->changed = now;
    pending->retry_at.reset();
    ready(*pending);
    last_change_ = now;
  }
}

// Remembers the last 16 removals for moved_in(), each with whether the name was kept at that
// moment. Pending and in-progress names are recorded as not staying.
void ArrivalTracker::removed(NativeNameView name) {
  constexpr std::size_t kMostRemembered = 16;
  const bool stays =
      !is_in_progress_name(name) && !pending_.contains(NativeName(name)) && is_kept(name);
  if (removed_.size() >= kMostRemembered) {
    removed_.erase(removed_.begin());
  }
  removed_.emplace_back(NativeName(name), stays);
}

// Judges a rename by the old name's remembered status: a kept file renamed from a to b stays kept
// as b, while a pending one arrives as b and waits a whole settle period.
void ArrivalTracker::moved_in(NativeNameView name, NativeNameView from, Instant now) {
  const auto found =
      from.empty()
          ? removed_.end()
          : std::ranges::find_if(removed_, [&](const auto& entry) { return entry.first == from; });
  if (found == removed_.end()) {
    arrive(name, now);  // from elsewhere: as an entry written here
    return;
  }
  const bool stays = found->second;
  removed_.erase(found);
  if (stays) {
    // What was there keeps its status under its new name.
    forget(name);
    kept_.insert(hash(name));
    return;
  }
  // A download or an arrival renamed arrives, even over a name that was there.
  kept_.erase(hash(name));
  // arrive() ignores kept names, hence the erasure just before.
  arrive(name, now);
}

}  // namespace tidex_lib::auto_organize
