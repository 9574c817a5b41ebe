#pragma once

#include <string_view>

#include "core/commands/in_use.hpp"
#include "platform/platform.hpp"

// What the organising commands (by extension, and today's files) leave on
// the Desktop, whatever their other tests say.
namespace tidex_lib::commands {

// True when organising passes over the file `name`, whose lower-cased
// extension (lowered_extension) is `lowered`: a shortcut
// (platform::is_shortcut_extension), the Desktop folder's own settings file
// (platform::is_folder_settings_name), or a file that `in_use` names (a
// download in progress, a lock file, or a file beside either).
bool stays_on_desktop(NativeNameView name, std::string_view lowered, const InUseNames& in_use);

}  // namespace tidex_lib::commands
