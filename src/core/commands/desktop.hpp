#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/run_context.hpp"
#include "core/command_error.hpp"
#include "platform/names.hpp"
#include "platform/platform.hpp"

// The Desktop steps that every file command shares: locating the Desktop,
// listing it, the file and folder tests, the exclusion test, the extension
// rule and collision-free moves.
namespace tidex_lib::commands {

// A command's value, or why it failed.
template <class T>
using Result = std::expected<T, CommandError>;

// Receives a preview's items, in the order the reply writes them. An item's
// first field is a listed entry's name as stored, so that the receiver
// decodes it once, in whatever form it keeps; the second is text. The views
// are valid during the call only.
class PreviewSink {
 public:
  virtual ~PreviewSink() = default;

  // An item whose first field is the text of `name` (name_text: each part
  // that is not valid Unicode as U+FFFD).
  virtual void show(NativeNameView name, std::string_view second) const = 0;

  // An item whose first field is the text of `name` when it is valid
  // Unicode (is_unicode_name), else `fallback`.
  virtual void show_or(NativeNameView name, std::string_view fallback,
                       std::string_view second) const = 0;
};

// A sink that gives each item's two fields as text, for callers that keep
// the items: `take(first, second)`.
template <class Take>
class PreviewTextSink final : public PreviewSink {
 public:
  explicit PreviewTextSink(Take take) : take_(std::move(take)) {}

  void show(NativeNameView name, std::string_view second) const override {
    take_(name_text(name), second);
  }
  void show_or(NativeNameView name, std::string_view fallback,
               std::string_view second) const override {
    if (is_unicode_name(name)) {
      take_(name_text(name), second);
    } else {
      take_(std::string(fallback), second);
    }
  }

 private:
  Take take_;
};

// The Desktop folder, or a failure of kind kNoDesktop.
Result<std::filesystem::path> locate_desktop(platform::Platform& os);

// True when `excluded` excludes the entry whose path text is `entry_text`:
// an item equal to it, or an item followed by the platform's separator
// (platform::kSeparator) that begins it. Compared byte for byte; nothing is
// trimmed or made canonical.
bool is_excluded(std::string_view entry_text, const std::vector<std::string>& excluded);

// A native name split at its last ".": `extension` is absent for a name
// without ".", a name whose only "." is its first character, and "..". A
// name ending in "." has an empty extension. `stem` is the name without "."
// and extension.
struct NameParts {
  NativeNameView stem;
  std::optional<NativeNameView> extension;
};
NameParts split_name(NativeNameView name);

// The extension as text: empty when there is none or it is not valid
// Unicode.
std::string extension_text(const NameParts& parts);

// The lower-cased extension of `name` as text: empty when it has none, an
// empty one, or one that is not valid Unicode.
std::string lowered_extension(NativeNameView name);

// True for the lower-cased extensions of this system's shortcuts: "lnk" and
// "url", and on Linux "desktop" (platform::is_shortcut_extension).
bool is_shortcut_extension(std::string_view lowered);

// The text that the path of each entry of a folder begins with: the
// folder's text, and the separator when the folder ends in a name. Made at
// the first call and kept.
class FolderText {
 public:
  explicit FolderText(const std::filesystem::path& folder) : folder_(folder) {}

  const std::string& text() const;

 private:
  const std::filesystem::path& folder_;
  mutable std::optional<std::string> text_;
};

// One entry of a listed folder.
struct FolderEntry {
  const std::filesystem::path& folder;  // the listed folder
  NativeNameView name;                  // the name as stored (platform/names.hpp gives its text)
  platform::EntryKind kind;             // links followed; kOther when unreadable
  // The folder's text, shared by the entries of one listing; when absent,
  // path_text makes it at each call.
  const FolderText* folder_text = nullptr;

  // `folder` joined with `name`, made at each call. Only what a command acts
  // on needs it, so a walk that reads names makes no paths.
  std::filesystem::path path() const { return folder / name; }

  // The text of that path, `path_text(path())`, made without the path.
  std::string path_text() const;
};

// The first two tests every Desktop command applies: the entry is of `kind`
// (links followed) and `excluded` does not exclude it.
bool is_candidate(const FolderEntry& entry, platform::EntryKind kind,
                  const std::vector<std::string>& excluded);

// Lists `folder` one level deep and calls `visit(FolderEntry&)` for each
// entry in the order the system delivers them. `visit` returns Result<void>;
// the first failure, of the listing (with `folder` as its path) or of
// `visit`, ends the walk and is returned.
template <class Visit>
Result<void> for_each_entry(platform::Platform& os, const std::filesystem::path& folder,
                            Visit&& visit);

// The walk of a command that changes `folder` as it goes, watched by `run`:
// lists every entry first (their number is the run's total; nothing created
// on the way is visited), then calls `visit(FolderEntry&)` for each in
// listing order, asking `run` before each whether to stop. Ends with the
// listing's failure (before anything is visited), the first failure of
// `visit`, or success once every entry was visited or the run stopped
// (the run's RunTracker told `run` which).
template <class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Visit&& visit);

// A survey that looks at nothing.
inline constexpr auto kNoSurvey = [](const std::vector<platform::DirEntry>&) {};

// The same, calling `survey(const std::vector<platform::DirEntry>&)` with
// the whole listing before the first visit, for a selection that depends on
// the folder's other names.
template <class Survey, class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Survey&& survey, Visit&& visit);

// The same, with the run's total the number of entries the run will act
// on: those for which `counts(const FolderEntry&)` holds once the listing is
// read and surveyed (a cheap test, such as the selection's without its
// reads), each counted as done once visited.
template <class Survey, class Counts, class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Survey&& survey, Counts&& counts,
                                   Visit&& visit);

// Succeeds when the text `name` can be a target folder: one name directly in
// the folder it is joined to (not ".", "..", nor holding a separator or
// NUL). Fails with kind kInvalidName, the refused name as its path and the
// system's invalid-argument error.
Result<void> check_target_name(platform::Platform& os, std::string_view name);

// Opens the target folders of one run on demand, relative to the open
// Desktop: a missing one is created, and only a real folder of the Desktop's
// owner on its volume is accepted (platform::Platform::open_target_folder),
// never a link. Each name is checked with `check_target_name` and opened
// once per run.
class TargetFolders {
 public:
  TargetFolders(platform::Platform& os, const platform::FolderHandle& desktop)
      : os_(os), desktop_(desktop) {}

  // An open target and its name as stored.
  struct Target {
    std::unique_ptr<platform::FolderHandle> folder;
    NativeName name;
  };

  // The open target `name` (text) directly in the Desktop, created when
  // missing; it stays valid for the life of this object, or until forget().
  // Fails with the name check's error, kRefusedTarget (the target's path)
  // for anything but a real folder standing there, or the creation's error.
  Result<const Target*> prepare(const std::string& name);

  // Closes target `name`, so that the next prepare() opens (or creates) it
  // afresh: after a move found the folder deleted under it.
  void forget(const std::string& name) { ready_.erase(name); }

 private:
  platform::Platform& os_;
  const platform::FolderHandle& desktop_;
  std::unordered_map<std::string, Target> ready_;
};

// Tells a preview, without creating or changing anything, whether the run
// would accept the target folders it lists: a missing one (the run creates
// it) and a real folder of the Desktop's owner on its volume are accepted,
// anything else standing at the name is refused as TargetFolders::prepare
// refuses it, so that the preview refuses what the run would.
class TargetProbe {
 public:
  // Opens the Desktop at `desktop` once; fails with the system's error.
  static Result<TargetProbe> open(platform::Platform& os, const std::filesystem::path& desktop);

  // Fails with kRefusedTarget (the target's path) when what stands at
  // target `name` (text, a name check_target_name accepts) is no real folder
  // of the Desktop's owner on its volume; succeeds otherwise, also when
  // looking fails for another reason (the run meets that error itself).
  // Each name is looked at once.
  Result<void> check(const std::string& name);

 private:
  TargetProbe(platform::Platform& os, std::unique_ptr<platform::FolderHandle> desktop)
      : os_(&os), desktop_(std::move(desktop)) {}

  platform::Platform* os_;
  std::unique_ptr<platform::FolderHandle> desktop_;
  std::unordered_map<std::string, Result<void>> checked_;
};

// Moves the entry `from` of `from_folder` into `folder` as `name`, never
// replacing anything; relative to the two open folders. When the
// name is taken, the destination becomes `stem` + "_" + the current time in
// whole milliseconds since 1970 + ("." + `extension` when it is not empty),
// the stem cut at a character boundary when that would pass the folder's
// name limit; when that is taken too, the next free millisecond's name (a
// bounded wait through the platform). All are native names.
// Returns the name used in `folder`. Fails with kInvalidName for an empty
// `name`, kClockBeforeEpoch when a suffix is needed before 1970, else with
// the rename's error (the entry's path and the destination last tried as its
// paths; kNotFound when the entry is gone).
Result<NativeName> move_into(platform::Platform& os, const platform::FolderHandle& from_folder,
                             NativeNameView from, const platform::FolderHandle& folder,
                             NativeNameView name, NativeNameView stem, NativeNameView extension);

// The kind of an entry with links followed, using the listing's `known`
// kind when it has one; kOther when the attributes cannot be read.
platform::EntryKind entry_kind(platform::Platform& os, const std::filesystem::path& path,
                               std::optional<platform::EntryKind> known);

template <class Visit>
Result<void> for_each_entry(platform::Platform& os, const std::filesystem::path& folder,
                            Visit&& visit) {
  auto listing = os.list(folder);
  if (!listing) {
    return std::unexpected(CommandError::system(listing.error(), folder));
  }
  const FolderText folder_text(folder);
  while (true) {
    auto next = (*listing)->next();
    if (!next) {
      return std::unexpected(CommandError::system(next.error(), folder));
    }
    if (!next->has_value()) {
      return {};
    }
    const platform::DirEntry& entry = **next;
    FolderEntry folder_entry{folder, entry.name, platform::EntryKind::kOther, &folder_text};
    folder_entry.kind =
        entry.kind ? *entry.kind : entry_kind(os, folder_entry.path(), std::nullopt);
    if (auto visited = visit(folder_entry); !visited) {
      return visited;
    }
  }
}

template <class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Visit&& visit) {
  return for_each_listed_entry(
      os, folder, run, [](const std::vector<platform::DirEntry>&) {}, std::forward<Visit>(visit));
}

template <class Survey, class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Survey&& survey, Visit&& visit) {
  return for_each_listed_entry(
      os, folder, run, std::forward<Survey>(survey), [](const FolderEntry&) { return true; },
      std::forward<Visit>(visit));
}

template <class Survey, class Counts, class Visit>
Result<void> for_each_listed_entry(platform::Platform& os, const std::filesystem::path& folder,
                                   RunContext& run, Survey&& survey, Counts&& counts,
                                   Visit&& visit) {
  std::vector<platform::DirEntry> entries;
  auto listing = os.list(folder);
  if (!listing) {
    return std::unexpected(CommandError::system(listing.error(), folder));
  }
  while (true) {
    auto next = (*listing)->next();
    if (!next) {
      return std::unexpected(CommandError::system(next.error(), folder));
    }
    if (!next->has_value()) {
      break;
    }
    entries.push_back(std::move(**next));
  }
  survey(std::as_const(entries));
  // Counted as the listing was read; each entry's kind is read again when it
  // is visited, as the visit finds it then.
  const FolderText folder_text(folder);
  std::vector<bool> counted;
  counted.reserve(entries.size());
  std::uint64_t total = 0;
  for (const platform::DirEntry& entry : entries) {
    FolderEntry folder_entry{folder, entry.name, platform::EntryKind::kOther, &folder_text};
    folder_entry.kind =
        entry.kind ? *entry.kind : entry_kind(os, folder_entry.path(), std::nullopt);
    counted.push_back(counts(static_cast<const FolderEntry&>(folder_entry)));
    total += counted.back() ? 1 : 0;
  }
  RunTracker tracker(run, total);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (tracker.stop_here()) {
      break;
    }
    const platform::DirEntry& entry = entries[i];
    FolderEntry folder_entry{folder, entry.name, platform::EntryKind::kOther, &folder_text};
    folder_entry.kind =
        entry.kind ? *entry.kind : entry_kind(os, folder_entry.path(), std::nullopt);
    if (auto visited = visit(folder_entry); !visited) {
      return visited;
    }
    if (counted[i]) {
      tracker.step();
    }
  }
  tracker.finish();
  return {};
}

}  // namespace tidex_lib::commands
