#pragma once

#include <chrono>
#include <cstdint>

// The caller's side of one long command: how far the command is, and whether
// the caller wants it to stop.
namespace tidex_lib {

// What a record of the history holds: moves (which undo takes back) or
// deletions.
enum class RecordKind : std::uint8_t { kMoves, kDeletions };

// What a moving or deleting command tells its caller and asks of it while it
// runs. The command asks between two entries, never in the middle of a move
// or a deletion; a run that stops returns what it did up to there.
class RunContext {
 public:
  virtual ~RunContext() = default;

  // True once the caller wants the run to end. Asked before each entry, from
  // the thread that runs the command: keep it cheap.
  virtual bool stop_requested() = 0;

  // `done` of `total` entries are through. Reported at most about 20 times a
  // second while the run goes on, and once when it ends; `done` never goes
  // back and never passes `total` within one run.
  virtual void progress(std::uint64_t done, std::uint64_t total) = 0;

  // A run that failed part-way has recorded the `moves` moves it made as the
  // history's newest batch, so that undo puts them back; its error follows.
  // Not called for a run that ends or stops, nor when nothing moved.
  virtual void recorded_before_failure(std::uint64_t moves) { (void)moves; }
  // `count` (more than 0) of the entries the run was to act on were passed
  // over because nothing stood where they were any more. Told once, before
  // the run returns; a caller that does not show it need not listen.
  virtual void passed_over(std::uint64_t count) { static_cast<void>(count); }
  // The run made the history's record `id`, holding `count` (more than 0)
  // moves or deletions (`kind`). Told once, before the run returns (before
  // recorded_before_failure when it failed part-way); not for the automatic
  // batches, whose caller reads the id from their outcome, and not for undo.
  virtual void history_recorded(std::uint64_t id, RecordKind kind, std::uint64_t count) {
    static_cast<void>(id);
    static_cast<void>(kind);
    static_cast<void>(count);
  }
};

// A run that nobody watches: never stopped, its progress unheard.
RunContext& unwatched_run();

// The command's own account of one run: counts the entries it goes through,
// passes the count on at most every kReportInterval, and asks about stopping.
class RunTracker {
 public:
  static constexpr std::chrono::milliseconds kReportInterval{50};

  // A run over `total` entries; reports (0, total) at once.
  RunTracker(RunContext& context, std::uint64_t total);

  // Before the next entry: true when the caller wants the run to end here.
  // Once true, stays true (the run is stopped).
  bool stop_here() {
    if (!stopped_ && context_.stop_requested()) {
      stopped_ = true;
    }
    return stopped_;
  }

  // One more entry is through (whatever was done with it).
  void step() {
    if (done_ < total_) {
      ++done_;
    }
    if ((done_ & 31) == 0) {
      report_if_due();
    }
  }

  // The run has ended: reports where it stopped, or (done == total) that it
  // went through every entry. Counts the entries as all done when it was not
  // stopped, so a listing that changed on the way still ends at its total.
  void finish();

  bool stopped() const { return stopped_; }
  std::uint64_t done() const { return done_; }

 private:
  void report_if_due();

  RunContext& context_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point last_report_;
};

}  // namespace tidex_lib
