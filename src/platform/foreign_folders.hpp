#pragma once

#include <optional>
#include <string>

// The folders a program of the superuser would use on someone else's behalf.
namespace tidex_lib::platform {

// Why the process must not go on: set when it runs with the system's full
// privileges (Linux: effective user id 0) and the home folder, the data,
// config or cache folder, the Desktop or the home trash it would use belongs
// to another user or could be changed by one: that folder, or a folder or
// link on the way to it, is not the superuser's own, or another user may
// rename entries in it (writable by others without the sticky bit). Such a
// user could lead the superuser's file work anywhere with a link (as after
// `sudo -E`). The text names the folder and what is wrong with it. Nothing
// when the process is unprivileged, when every such folder is the
// superuser's own, and always on Windows.
std::optional<std::string> superuser_in_foreign_folders();

// The exit status of a program that refuses to start for that reason.
inline constexpr int kForeignFoldersExitStatus = 3;

}  // namespace tidex_lib::platform
