/*
 * Combines one test on the lower-cased extension with two on the name as stored; any single match
 * is enough.
 */
#include "core/commands/organize/selection.hpp"

#include "platform/desktop_files.hpp"

namespace tidex_lib::commands {

bool stays_on_desktop(NativeNameView name, std::string_view lowered, const InUseNames& in_use) {
  return platform::is_shortcut_extension(lowered) || platform::is_folder_settings_name(name) ||
         in_use.contains(name);
}

}  // namespace tidex_lib::commands
