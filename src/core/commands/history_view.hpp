#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_context.hpp"
#include "core/json_output.hpp"
#include "core/state/app_state.hpp"
#include "platform/names.hpp"

// Reading the history's records for the page: the rows of one record, the
// records whose rows name a file, and where one row's entry is now. Nothing
// here changes the history; every answer is made from the records undo
// keeps (and the bounded deletion records), never from a copy.
namespace tidex_lib::commands {

// Tells whether a name contains one text, both compared as search_fold
// (base/unicode.hpp) makes them: case-insensitive, the full-width forms of
// ASCII equal to ASCII. An empty text (or one that folds to nothing) is
// contained in no name.
class NameSearch {
 public:
  explicit NameSearch(std::string_view text);

  // True when name_text(name), folded, contains the folded text.
  bool matches(NativeNameView name);

 private:
  std::string needle_;
  bool needle_ascii_ = true;
  std::string folded_;  // reused for each name
};

// The rows [first, first + count) of record `batch`, as the JSON of
// HistoryRows (contract/contract.json): with `text`, of the record's rows
// whose file name contains it (NameSearch), `total` their number; `index`
// is always a row's place in the whole record. Path texts are path_text's
// (each part that is not Unicode as U+FFFD). "null" when the history keeps
// no record `batch`.
JsonText history_rows(state::History& history, std::uint64_t batch, std::uint64_t first,
                      std::uint64_t count, const std::optional<std::string>& text);

// Every kept record with at least one row whose file name contains `text`
// (NameSearch), newest first, as the JSON of a HistoryMatch list; "[]" for
// an empty text.
JsonText find_in_history(state::History& history, std::string_view text);

// Where row `index` of record `batch` points: the entry's path as the run
// left it (a move: where it went, final name included; a deletion: where it
// stood) and the folder that holds that path.
struct HistoryRowPlace {
  std::filesystem::path entry;
  std::filesystem::path folder;
  RecordKind kind = RecordKind::kMoves;
};

// The place of row `index` of record `batch`; nothing when there is no such
// record (undone, dropped, never made) or no such row.
std::optional<HistoryRowPlace> history_row_place(state::History& history, std::uint64_t batch,
                                                 std::uint64_t index);

// Appends `deleted` to `history` as a record of deletions and tells `run`
// of it (history_recorded); nothing when it is empty.
void record_deletions(state::History& history, RunContext& run, state::DeletionBatch deleted);

}  // namespace tidex_lib::commands
