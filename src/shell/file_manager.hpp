#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>

// Showing an entry in the desktop's file manager, selected. On Linux it goes
// to the file manager's FileManager1 interface on the session bus
// (file_manager_dbus.hpp); where no file manager answers there, the folder is
// opened with the desktop's default handler instead.
namespace tidex_lib::shell {

// Opens `folder` with the desktop's default handler (QDesktopServices::openUrl
// in the program); true when a handler took it.
using OpenFolder = std::function<bool(const QUrl& folder)>;

// `path` as a file:// URI: each byte of its native form that is not ASCII
// unreserved or "/" percent-encoded, so a name that is not UTF-8 keeps its
// bytes.
QString file_uri(const std::filesystem::path& path);

// Shows `entry` selected in the file manager, or, when `entry` is empty or no
// file manager answers, opens `folder` with `open`. `done` runs once, on
// the calling (GUI) thread, later: true when the file manager or the
// handler took the request.
void show_in_file_manager(const std::filesystem::path& entry, const std::filesystem::path& folder,
                          OpenFolder open, std::function<void(bool shown)> done);

}  // namespace tidex_lib::shell
