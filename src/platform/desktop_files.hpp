#pragma once

#include <string_view>

#include "platform/platform.hpp"

// The files of a Desktop that belong to the system's desktop itself rather
// than to the user's work: its shortcuts and the Desktop folder's own
// settings. They differ by system; each platform layer defines these
// (linux/desktop_files.cpp, windows/windows_desktop_files.cpp).
namespace tidex_lib::platform {

// True for the lower-cased extensions of the shortcuts that the system's
// desktop shows: "lnk" and "url" everywhere, and here also "desktop" (the
// launchers of Linux desktops). Not on Windows, where a ".desktop" file is
// an ordinary file.
bool is_shortcut_extension(std::string_view lowered);

// True for the name of the file in which the file manager keeps the
// settings of the Desktop folder itself: ".directory" here (exactly),
// "desktop.ini" on Windows (in any ASCII case, as names there ignore it).
bool is_folder_settings_name(NativeNameView name);

}  // namespace tidex_lib::platform
