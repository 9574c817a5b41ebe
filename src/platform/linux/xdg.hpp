#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// Where the XDG conventions put the user's folders.
namespace tidex_lib::platform {

// The Desktop folder by the XDG user-dirs convention: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs), else
// $HOME/Desktop. Nothing when HOME is unset, empty or relative, or when the
// configured Desktop is HOME itself.
std::optional<std::filesystem::path> xdg_desktop_dir();

// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with
// "$HOME" expanded; nothing when no valid line sets it. The last such line
// wins.
std::optional<std::filesystem::path> parse_user_dirs_desktop(std::string_view text,
                                                             const std::filesystem::path& home);

// The user's base folders: $XDG_DATA_HOME (default ~/.local/share),
// $XDG_CONFIG_HOME (~/.config), $XDG_CACHE_HOME (~/.cache); a variable that
// is not an absolute path counts as unset. Nothing without an absolute HOME
// when the variable is unset.
std::optional<std::filesystem::path> xdg_data_home();
std::optional<std::filesystem::path> xdg_config_home();
std::optional<std::filesystem::path> xdg_cache_home();

// The home folder: HOME when it is an absolute path.
std::optional<std::filesystem::path> home_folder();

// The home trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash);
// nothing without an absolute HOME.
std::optional<std::filesystem::path> xdg_home_trash();

// The mount points listed in a mountinfo text (octal escapes decoded).
std::vector<std::filesystem::path> parse_mountinfo(std::string_view text);

}  // namespace tidex_lib::platform
