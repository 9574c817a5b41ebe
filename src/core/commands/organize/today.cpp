#include "core/commands/organize/today.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "core/commands/in_use.hpp"
#include "core/commands/organize/selection.hpp"
#include "core/commands/recorded_moves.hpp"

namespace tidex_lib::commands {
namespace {

struct TodayFile {
  NativeName name;
};

}  // namespace

std::string date_tag(const platform::LocalDate& date) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "%02d%02d%02d", ((date.year % 100) + 100) % 100, date.month % 100,
                date.day % 100);
  return tag;
}

Result<std::uint64_t> organize_today_files(platform::Platform& os, state::AppState& state,
                                           const std::string& today_prefix,
                                           const std::string& folder_name,
                                           const std::vector<std::string>& excluded,
                                           RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  const std::string today_name =
      today_prefix + date_tag(os.local_date(os.now())) + "-" + folder_name;
  const platform::Clock::time_point start_of_today = os.start_of_local_day(os.now());

  // Candidates are collected before anything moves, so the today folder and
  // what it holds are never among them. Whether a file is in use depends on
  // every name of the listing: those beside a download or lock file are
  // dropped once it is read.
  std::vector<TodayFile> candidates;
  InUseNames in_use;
  auto listed = for_each_entry(os, *desktop, [&](FolderEntry& entry) -> Result<void> {
    in_use.saw(entry.name);
    if (!is_candidate(entry, platform::EntryKind::kFile, excluded)) {
      return {};
    }
    if (stays_on_desktop(entry.name, lowered_extension(entry.name), in_use)) {
      return {};
    }
    std::filesystem::path path = entry.path();
    auto attributes = os.attributes(path);
    if (!attributes) {
      // Gone since it was listed: passed over, as when it is gone at its move.
      if (attributes.error().kind == platform::ErrorKind::kNotFound && !os.entry_exists(path)) {
        return {};
      }
      return std::unexpected(CommandError::system(attributes.error(), path));
    }
    if (attributes->modified >= start_of_today) {
      candidates.push_back({NativeName(entry.name)});
    }
    return {};
  });
  if (!listed) {
    return std::unexpected(std::move(listed.error()));
  }
  std::erase_if(candidates, [&](const TodayFile& file) { return in_use.contains(file.name); });

  auto moves = RecordedMoves::open(os, *desktop);
  if (!moves) {
    return std::unexpected(std::move(moves.error()));
  }
  if (auto folder = moves->prepare(today_name); !folder) {
    return std::unexpected(std::move(folder.error()));
  }
  RunTracker tracker(run, candidates.size());
  for (TodayFile& file : candidates) {
    if (tracker.stop_here()) {
      break;
    }
    const NameParts parts = split_name(file.name);
    // The suffix keeps the extension as written, when it is text.
    const NativeNameView extension =
        parts.extension && is_unicode_name(*parts.extension) ? *parts.extension : NativeNameView();
    if (auto moved = moves->move(file.name, today_name, parts.stem, extension); !moved) {
      // What moved before is recorded: undo puts it back.
      if (const std::uint64_t count = moves->record(state.history, run); count > 0) {
        run.recorded_before_failure(count);
      }
      return std::unexpected(std::move(moved.error()));
    }
    tracker.step();
  }
  tracker.finish();
  return moves->record(state.history, run);
}

}  // namespace tidex_lib::commands
