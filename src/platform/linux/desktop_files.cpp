#include "platform/desktop_files.hpp"

namespace tidex_lib::platform {

bool is_shortcut_extension(std::string_view lowered) {
  return lowered == "lnk" || lowered == "url" || lowered == "desktop";
}

bool is_folder_settings_name(NativeNameView name) {
  return name == ".directory";
}

}  // namespace tidex_lib::platform
