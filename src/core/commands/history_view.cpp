/*
 * Turns the history's records into JSON rows, search results and paths, and appends new deletion
 * records. The reading functions do their work in a callback that receives a RecordView, and fill
 * a local result declared outside it, which stays empty when there is nothing to report. A view
 * holds either moves or deletions, told apart by whether its moves pointer is null. Both searches
 * go through NameSearch, so the number of matches found for a record agrees with the rows listed
 * for it.
 */
#include "core/commands/history_view.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "contract/results.hpp"

namespace tidex_lib::commands {

namespace {

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view kind_name(RecordKind kind) {
  return kind == RecordKind::kMoves ? "moves" : "deletions";
}

// A path's text as a JSON string.
std::string json_path(const std::filesystem::path& path) {
  std::string out;
  append_json_string(out, path_text(path));
  return out;
}

// Writes the rows of one record to a HistoryRow list, the folder texts
// written once per run of rows in one folder.
class RowWriter {
 public:
  // A batch of moves has one source folder, the Desktop, so its text is made once here. For
  // deletions from_ is filled by the first write.
  explicit RowWriter(const state::RecordView& record) : record_(record) {
    if (record.moves != nullptr) {
      from_ = json_path(record.moves->desktop());
    }
  }

  // A record without moves must have deletions: that pointer is used here and below without a
  // test.
  std::size_t size() const {
    return record_.moves != nullptr ? record_.moves->size() : record_.deletions->size();
  }

  // The name a search looks at. For a move it is the name before any renaming, so a text found
  // only in new_name does not match.
  NativeNameView name(std::size_t index) const {
    return record_.moves != nullptr ? record_.moves->move(index).name
                                    : record_.deletions->name(index);
  }

  void write(std::size_t index) {
    if (record_.moves == nullptr) {
      const std::filesystem::path& folder = record_.deletions->folder(index);
      // Folders are compared by address, which is cheaper than by text. An equal folder at another
      // address only has its text made again.
      if (last_folder_ != &folder) {
        last_folder_ = &folder;
        from_ = json_path(folder);
      }
      rows_.add({.index = index,
                 .filename = JsonField::name(record_.deletions->name(index)),
                 .from = JsonField::written(from_),
                 .to = JsonField::text("")});
      return;
    }
    const state::MoveBatch::Move move = record_.moves->move(index);
    // Only the latest target is remembered: rows going to "A", "A", "B" make two path texts, but
    // "A", "B", "A" make three.
    if (!last_target_ || *last_target_ != move.target) {
      last_target_.emplace(move.target);
      target_json_ = json_path(record_.moves->desktop() / NativeName(move.target));
    }
    contract::results::HistoryRow row{.index = index,
                                      .filename = JsonField::name(move.name),
                                      .from = JsonField::written(from_),
                                      .to = JsonField::written(target_json_)};
    // new_name is set only when the move also renamed the entry.
    if (move.new_name != move.name) {
      row.new_name = JsonField::name(move.new_name);
    }
    rows_.add(row);
  }

  // The rows written; the writer is spent.
  contract::results::HistoryRowList take() && { return std::move(rows_); }

 private:
  // Held by reference, so a writer must not outlive the view; history_rows makes and spends it
  // within one callback.
  const state::RecordView& record_;
  std::string from_;
  const std::filesystem::path* last_folder_ = nullptr;  // a deletion's folder, whose text from_ is
  std::optional<NativeName> last_target_;
  std::string target_json_;
  contract::results::HistoryRowList rows_;
};

}  // namespace

// needle_ascii_ is computed from the folded needle, so needle_ must stay declared before it.
NameSearch::NameSearch(std::string_view text)
    : needle_(search_fold(text)), needle_ascii_(is_ascii(needle_)) {}

bool NameSearch::matches(NativeNameView name) {
  // find would report an empty needle at position 0 of any name, so it is ruled out first.
  if (needle_.empty()) {
    return false;
  }
  std::string decoded;
  std::string_view text;
  // A name that is already valid UTF-8 is read in place. Otherwise decoded owns the text that the
  // view points to, and so must live as long as the view.
  if (const std::optional<std::string_view> bytes = utf8_bytes(name);
      bytes && is_valid_utf8(*bytes)) {
    text = *bytes;
  } else {
    decoded = name_text(name);
    text = decoded;
  }
  if (is_ascii(text)) {
    // An ASCII name folds to ASCII: only an ASCII text can be in it.
    if (!needle_ascii_ || text.size() < needle_.size()) {
      return false;
    }
    // Lower-casing ASCII by hand in a reused buffer spares a full fold for each name. "Report.PDF"
    // becomes "report.pdf", in which "pdf" is found at 7.
    folded_.assign(text);
    for (char& c : folded_) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return folded_.find(needle_) != std::string::npos;
  }
  return search_fold(text).find(needle_) != std::string::npos;
}

JsonText history_rows(state::History& history, std::uint64_t batch, std::uint64_t first,
                      std::uint64_t count, const std::optional<std::string>& text) {
  std::optional<contract::results::HistoryRows> rows;
  history.read(batch, [&](const state::RecordView& record) {
    RowWriter writer(record);
    const std::size_t size = writer.size();
    std::uint64_t total = 0;
    if (!text) {
      total = size;
      // Written as a difference because first + count could overflow. With first 2 and count 3,
      // rows 2, 3 and 4 are written.
      for (std::uint64_t index = first; index < size && index - first < count; ++index) {
        writer.write(index);
      }
    } else {
      NameSearch search(*text);
      for (std::size_t index = 0; index < size; ++index) {
        if (!search.matches(writer.name(index))) {
          continue;
        }
        // Here first and count number the matches, not the record's rows. If rows 1, 4 and 7
        // match, first 1 and count 1 write row 4 alone, and total still ends at 3. Testing total
        // >= first keeps the subtraction from wrapping.
        if (total >= first && total - first < count) {
          writer.write(index);
        }
        ++total;
      }
    }
    rows.emplace(contract::results::HistoryRows{
        .kind = kind_name(record.kind), .total = total, .rows = std::move(writer).take()});
  });
  return contract::results::result_json(rows);
}

JsonText find_in_history(state::History& history, std::string_view text) {
  contract::results::HistoryMatchList matches;
  // One search serves all records, so the text is folded for it once and its buffer is reused.
  NameSearch search(text);
  if (search_fold(text).empty()) {
    return std::move(matches).take();
  }
  history.read_all([&](const state::RecordView& record) {
    std::uint64_t found = 0;
    if (record.moves != nullptr) {
      for (std::size_t index = 0; index < record.moves->size(); ++index) {
        found += search.matches(record.moves->move(index).name) ? 1 : 0;
      }
    } else {
      for (std::size_t index = 0; index < record.deletions->size(); ++index) {
        found += search.matches(record.deletions->name(index)) ? 1 : 0;
      }
    }
    if (found != 0) {
      matches.add({.batch = record.id, .count = found});
    }
  });
  return std::move(matches).take();
}

std::optional<HistoryRowPlace> history_row_place(state::History& history, std::uint64_t batch,
                                                 std::uint64_t index) {
  std::optional<HistoryRowPlace> place;
  history.read(batch, [&](const state::RecordView& record) {
    if (record.moves != nullptr) {
      if (index < record.moves->size()) {
        const state::MoveBatch::Move move = record.moves->move(index);
        // A move to target "Docs" with new_name "b.txt" gives the folder "Docs" on the Desktop and
        // the entry "b.txt" in it.
        const std::filesystem::path folder = record.moves->desktop() / NativeName(move.target);
        place = HistoryRowPlace{folder / NativeName(move.new_name), folder, RecordKind::kMoves};
      }
    } else if (index < record.deletions->size()) {
      const std::filesystem::path& folder = record.deletions->folder(index);
      place = HistoryRowPlace{folder / NativeName(record.deletions->name(index)), folder,
                              RecordKind::kDeletions};
    }
  });
  return place;
}

void record_deletions(state::History& history, RunContext& run, state::DeletionBatch deleted) {
  // Taken before the batch is moved into the history. The run is told only when append returns an
  // id.
  const std::uint64_t count = deleted.size();
  if (const std::optional<std::uint64_t> id = history.append(std::move(deleted))) {
    run.history_recorded(*id, RecordKind::kDeletions, count);
  }
}

}  // namespace tidex_lib::commands
