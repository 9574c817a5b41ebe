#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/run_context.hpp"

// The freedesktop.org trash on Linux.
namespace tidex_lib::platform {

// The trash folders of this user: the home trash, when given, and for each
// mount point `$top/.Trash/$uid` (only when `.Trash` is a real folder with
// the sticky bit) and `$top/.Trash-$uid`. Only folders that exist, are not
// links and belong to this process's (effective) user are returned, each
// once: a trash someone else owns or links elsewhere is never emptied.
std::vector<std::filesystem::path> trash_folders(
    const std::optional<std::filesystem::path>& home_trash,
    const std::vector<std::filesystem::path>& mount_points);

// What emptying one trash folder found.
struct EmptiedTrashFolder {
  // The apparent size (lstat st_size) of every non-folder that was below
  // `files/` before, as far as it could be read.
  std::uint64_t bytes = 0;
  // Set when an entry of `files/` stays because it could not be removed:
  // the system's error (a permission error when one stood in the way).
  std::optional<int> error;
  // Where each entry that was directly in `files/` and is gone stood before
  // it was trashed: its description's Path (percent-decoded; a relative one
  // joined to the volume's top folder), or its place in `files/` when it
  // has no readable description.
  std::vector<std::filesystem::path> removed;
};

// Empties one trash folder: everything in `files/`, then each `*.trashinfo`
// in `info/` whose entry is gone from `files/` (what could not be removed
// stays restorable), and `directorysizes`. The folder itself is opened
// without following a link and only when this user owns it; links inside are
// removed as links and never followed. The removal goes on past an entry
// that cannot be removed, and the result tells of it.
//
// With `run`, the emptying goes under its watch: a step for each entry
// directly in `files/` once it is removed, and a stop request ends it between
// two removals. `bytes` is then the apparent size of what was removed; what
// stays, and its description, stay as they were.
EmptiedTrashFolder empty_trash_folder(const std::filesystem::path& trash,
                                      RunTracker* run = nullptr);

// How many entries stand directly in the `files/` folder of the trash
// folder `trash` (0 when it cannot be read): what empty_trash_folder steps
// through.
std::uint64_t trashed_entries(const std::filesystem::path& trash);

// The apparent size (lstat st_size) of every non-folder below the `files/`
// folder of the trash folder `trash`, links not followed: what
// empty_trash_folder reports (0 when it cannot be read). Changes nothing.
std::uint64_t trashed_bytes(const std::filesystem::path& trash);

}  // namespace tidex_lib::platform
