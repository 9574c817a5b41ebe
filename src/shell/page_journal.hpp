#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "contract/limits.hpp"
#include "contract/shell.hpp"
// What the main window's page shows that is not stored with its settings: the
// status line, the view that is open and the history panel's entries. The
// page records them here as they change, and reads them back when it loads,
// so that a page let go while the window was hidden comes back as it was.
// They last as long as the program runs.
namespace tidex_lib::shell {

class PageJournal {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The longest a page's ask to be kept holds after its last record: a page
  // that asks and never takes it back is let go all the same.
  static constexpr std::chrono::minutes kLongestKeep{10};

  // `clock` tells the time the keep is measured by (tests give their own).
  explicit PageJournal(Clock clock = [] { return std::chrono::steady_clock::now(); })
      : clock_(std::move(clock)) {}

  // The most entries the panel shows, and so the most kept, newest first.
  static constexpr std::size_t kMaxHistory = contract::limits::kHistoryEntries;
  static_assert(contract::kPageRecordArguments[2].key == "history" &&
                contract::kPageRecordArguments[2].max_items == kMaxHistory);

  // Replaces what is recorded with the JSON object `args_json`, page:record's
  // arguments, decoded by the contract's bounds as any call's are
  // (CallArguments, core/bridge.hpp): the history's entries as their record
  // declares them, whatever fields it has, newest first. `keep` says that the
  // page holds something it would lose if it were let go now (a dialog of its
  // own is open), and `focus` names the element that has the keyboard focus,
  // in the page's own terms (empty or missing for none). A bad argument
  // fails with the bridge's text for it ("invalid args `{key}` for command
  // `page:record`: {reason}"), leaving the journal as it was.
  std::expected<void, std::string> record(std::string_view args_json);

  // What was recorded, as the JSON the page reads back (page:journal's
  // result, with "focus" only when an element had the focus), or null when
  // the page has recorded nothing yet.
  std::string read() const;

  // True when the page asked to be kept in its last record, made less than
  // kLongestKeep ago.
  bool keep() const { return keep_ && clock_() - recorded_at_ < kLongestKeep; }

  bool recorded() const { return recorded_; }
  const std::string& status() const { return status_; }
  const std::string& view() const { return view_; }
  // The history's entries as JSON text, a list of the contract's records.
  const std::string& history() const { return history_; }
  const std::string& focus() const { return focus_; }

 private:
  Clock clock_;
  bool recorded_ = false;
  bool keep_ = false;
  std::chrono::steady_clock::time_point recorded_at_;
  std::string status_;
  std::string view_;
  std::string history_ = "[]";
  std::string focus_;
};

}  // namespace tidex_lib::shell
