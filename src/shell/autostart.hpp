#pragma once

#include <QString>
#include <expected>
#include <string>

// Starting the program at login: an XDG autostart entry that starts it with
// --hidden, so that it comes up in the tray with its window hidden.
namespace tidex_lib::shell {

// Where the entry lives: $XDG_CONFIG_HOME/autostart/com.velmora.tidex.desktop
// (~/.config when XDG_CONFIG_HOME is unset or not absolute).
QString autostart_entry_path();

// The entry's text for the executable at `program` (an absolute path): a
// desktop entry whose Exec starts it with --hidden, the path quoted and
// escaped as the desktop entry format requires.
std::string autostart_entry(const QString& program);

// Writes the entry for `program` (replacing one there, through a temporary
// file; one that already reads so is left as it is) when `on`, else removes
// it (nothing there is no error). Fails with the reason.
std::expected<void, std::string> set_start_at_login(bool on, const QString& program);

}  // namespace tidex_lib::shell
