#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The freedesktop.org trash on Linux.
namespace tidex_lib::platform {

// The trash folders of this user: the home trash, when given, and for each
// mount point `$top/.Trash/$uid` (only when `.Trash` is a real folder with
// the sticky bit) and `$top/.Trash-$uid`. Only folders that exist and are not
// links are returned, each once.
std::vector<std::filesystem::path> trash_folders(
    const std::optional<std::filesystem::path>& home_trash,
    const std::vector<std::filesystem::path>& mount_points);

// Empties one trash folder: everything in `files/`, then each `*.trashinfo`
// in `info/` whose entry is gone from `files/` (what could not be removed
// stays restorable), and `directorysizes`. Links are removed as links and
// never followed. Failures are passed over. Returns the apparent size (lstat
// st_size) of every non-folder that was below `files/` before, as far as it
// could be read.
std::uint64_t empty_trash_folder(const std::filesystem::path& trash);

}  // namespace tidex_lib::platform
