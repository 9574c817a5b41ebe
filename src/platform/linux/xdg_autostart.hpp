#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/login_item.hpp"

// The XDG autostart entry: a desktop entry in $XDG_CONFIG_HOME/autostart.
namespace tidex_lib::platform {

// The entry's path: $XDG_CONFIG_HOME/autostart/IDENTIFIER.desktop (HOME's
// .config when XDG_CONFIG_HOME is unset or not absolute); nothing without
// either.
std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier);

// The entry's text for `program`: Exec starts it with --hidden, the path
// quoted and escaped as the Desktop Entry format requires, so that a path
// with spaces, quotes, "%", tabs or line breaks comes back whole and adds no
// line to the entry.
std::string autostart_entry(const LoginProgram& program, const std::filesystem::path& executable);

// What a launcher reads from `entry`: the program that its [Desktop Entry]
// group's Exec starts (string escapes undone, then the first argument's
// quoting); nothing when the entry has no Exec, or when the group turns the
// entry off (Hidden=true, or X-GNOME-Autostart-enabled=false), as the
// desktops' start-up settings do instead of deleting it.
std::optional<std::string> autostart_program(std::string_view entry);

}  // namespace tidex_lib::platform
