#include "shell/history_files.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/commands/history_view.hpp"
#include "platform/names.hpp"
#include "shell/facilities.hpp"

namespace tidex_lib::shell {

namespace {

// What the worker found: the entry to select (empty: none) and its folder.
struct Found {
  std::filesystem::path entry;
  std::filesystem::path folder;
};

}  // namespace

void HistoryFiles::show_row(std::uint64_t batch, std::uint64_t index, Facilities::Reply reply) {
  // Written on the worker's thread before its outcome is handed over.
  auto found = std::make_shared<std::optional<Found>>();
  worker_.submit_task(
      [&os = os_, state = state_, batch, index, found]() -> std::optional<CallResult> {
        const std::optional<commands::HistoryRowPlace> place =
            commands::history_row_place(state->history, batch, index);
        if (!place) {
          return CallResult(std::unexpected(history_row_missing(batch, index)));
        }
        // Something stands where the move put the entry: it is selected;
        // otherwise (gone since, or deleted) its folder is opened.
        const bool there = place->kind == RecordKind::kMoves && os.entry_exists(place->entry);
        found->emplace(Found{there ? place->entry : std::filesystem::path(), place->folder});
        return CallResult(std::string("null"));
      },
      [show = show_, found, reply = std::move(reply)](std::optional<CallResult> result) {
        if (!result || !*result) {
          reply(result ? std::move(*result) : CallResult(std::unexpected(std::string())));
          return;
        }
        const Found place = **found;
        const std::filesystem::path shown = place.entry.empty() ? place.folder : place.entry;
        show(place.entry, place.folder, [reply, shown](bool ok) {
          if (ok) {
            reply(std::string("null"));
          } else {
            reply(std::unexpected("no file manager showed " + commands::path_text(shown)));
          }
        });
      });
}

}  // namespace tidex_lib::shell
