#include <algorithm>

#include "platform/desktop_files.hpp"

namespace tidex_lib::platform {

bool is_shortcut_extension(std::string_view lowered) {
  return lowered == "lnk" || lowered == "url";
}

bool is_folder_settings_name(NativeNameView name) {
  constexpr std::wstring_view kSettings = L"desktop.ini";
  return std::ranges::equal(name, kSettings, [](wchar_t a, wchar_t b) {
    return (a >= L'A' && a <= L'Z' ? static_cast<wchar_t>(a - L'A' + L'a') : a) == b;
  });
}

}  // namespace tidex_lib::platform
