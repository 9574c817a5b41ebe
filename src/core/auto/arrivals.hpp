#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/auto/organize_settings.hpp"
#include "core/commands/in_use.hpp"
#include "platform/names.hpp"
#include "platform/platform.hpp"

// Which entries of a watched folder are new arrivals, and when they are
// ready to be organised.
namespace tidex_lib::auto_organize {

using platform::NativeName;
using platform::NativeNameView;

using Instant = std::chrono::steady_clock::time_point;

// The names of downloads in progress and of lock files, and the names of
// the files they stand beside (commands/in_use.hpp).
using commands::final_name_of;
using commands::is_in_progress_name;

// Follows the events of one folder and tells which names arrived and when a
// batch of them is due. An arrival is a non-folder entry written and closed,
// renamed or moved in, or made as a link, under a name that was not there
// when tracking started (nor kept since, as entries put back by undo are);
// never an in-progress name. A rename within the folder keeps the status of
// its source: what was there stays under its new name, and a download or an
// arrival renamed arrives, even over a name that was there (a download's
// placeholder). An arrival is ready once no event has touched it for the
// settle period, and not while a download or lock file of the same name
// stands beside it ("a.pdf" beside "a.pdf.part"; Word's owner file
// "~$report.docx", or "~$cument.docx" for "document.docx", whose stem is
// longer than six characters).
//
// Arrivals that settle together form one batch: a batch is due when the
// folder has had no arrival event for the settle period, or at the latest
// when its oldest ready arrival has waited the settle period and
// kLongestExtraWait more (at most twice the settle period), so that a long
// stream of arrivals is organised in batches a second apart, none of its
// files waiting much longer than it must.
//
// A name whose move failed is pending again: it is tried once more after a
// back-off (kFirstRetry, doubling with each failure in a row up to
// kLongestRetry), with whatever batch is taken then or in a batch of its
// own, and as an arrival again once it changes.
//
// The tracker keeps the names present at the start as 64-bit hashes (a
// name whose hash matches one of them is taken as present, and stays) and
// the pending arrivals by name; nothing else of the folder. Not thread-safe;
// times come from the caller.
class ArrivalTracker {
 public:
  static constexpr std::chrono::milliseconds kLongestExtraWait{1000};
  static constexpr std::chrono::milliseconds kFirstRetry{1000};
  static constexpr std::chrono::milliseconds kLongestRetry{300'000};

  explicit ArrivalTracker(std::chrono::milliseconds settle = kDefaultSettle) : settle_(settle) {}

  // Starts over: the names in `present` are the folder's at the start; none
  // of them is an arrival. Nothing is pending.
  void start(const std::vector<NativeName>& present);

  // Takes in one event at `now`. kOverflow and kFolderGone change nothing
  // here: the caller lists the folder again (relist) or ends.
  void saw(const platform::WatchEvent& event, Instant now);

  // Leaves `name` be from now on (undo put it back): not pending, not an
  // arrival until it is removed and arrives again.
  void keep(NativeNameView name);

  // After events were lost: `present` is the folder's listing now. Names
  // that are neither kept nor pending become arrivals at `now` (folders
  // have `is_folder` and are kept); kept names no longer present are
  // forgotten; pending names no longer present are dropped.
  struct Listed {
    NativeName name;
    bool is_folder = false;
  };
  void relist(const std::vector<Listed>& present, Instant now);

  // When the next batch is due; nothing while no arrival is ready to wait
  // for (none pending, or all held by a download beside them).
  std::optional<Instant> due() const;

  // The arrivals ready at `now`, oldest first, as one batch; empty while
  // `now` is before due(). From then on their names are kept: an entry that
  // the batch moves away is forgotten by its kRemoved event, one that stays
  // does not come again.
  std::vector<NativeName> take_batch(Instant now);

  // The move of `name` failed at `now`: it is pending again, ready once its
  // back-off has passed. Returns true for its first failure in a row (the
  // one to tell of); false when it failed before and has not been moved,
  // removed or relisted away since.
  bool failed(NativeNameView name, Instant now);

  // The number of pending arrivals, held ones and failed ones included.
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    Instant changed;
    std::uint64_t order = 0;  // of first arrival
    bool held = false;        // a download or lock file of this name stands beside it
    // When a failed move is tried again; nothing for an arrival that settles.
    std::optional<Instant> retry_at;
  };
  using Ready = std::pair<Instant, std::uint64_t>;

  static std::uint64_t hash(NativeNameView name);
  bool is_kept(NativeNameView name) const { return kept_.contains(hash(name)); }
  void arrive(NativeNameView name, Instant now);
  void touch(NativeNameView name, Instant now);
  void forget(NativeNameView name);
  void stamp(const NativeName& name, Pending& pending, Instant now);
  void unready(const Pending& pending);
  void ready(const Pending& pending);
  void in_progress_stands(NativeNameView name);
  void in_progress_gone(NativeNameView name, Instant now);
  bool is_held(NativeNameView name) const;
  // Holds or releases the pending names that the in-progress `name` stands
  // for, as is_held tells now.
  void rehold(NativeNameView name, Instant now);
  void removed(NativeNameView name);
  void moved_in(NativeNameView name, NativeNameView from, Instant now);

  std::chrono::milliseconds settle_;
  std::unordered_set<std::uint64_t> kept_;
  std::unordered_map<NativeName, Pending> pending_;
  // The unheld pending arrivals by their last change: (changed, order).
  std::set<Ready> ready_;
  // The unheld failed names by when they are tried again: (retry_at, order).
  std::set<Ready> retries_;
  // The failures in a row of each name whose move failed, until it is moved,
  // removed or relisted away.
  std::unordered_map<NativeName, std::uint32_t> failures_;
  std::unordered_map<std::uint64_t, const NativeName*> by_order_;
  // The in-progress names standing, and the final names they stand for
  // with their number.
  std::unordered_set<NativeName> in_progress_;
  std::unordered_map<NativeName, int> in_progress_for_;
  // For Word's owner files "~$" + X: X, which stands for any name of a stem
  // longer than six characters that is X after its first two.
  std::unordered_map<NativeName, int> word_owner_tail_for_;
  // The names removed last, and whether each was one that stays (for the
  // rename that may follow), oldest first.
  std::vector<std::pair<NativeName, bool>> removed_;
  std::optional<Instant> last_change_;
  std::uint64_t next_order_ = 0;
};

}  // namespace tidex_lib::auto_organize
