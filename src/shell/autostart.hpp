#pragma once

#include <expected>
#include <string>

// Starting this program at login (platform/login_item.hpp: the XDG
// autostart entry, or the Run value on Windows), for the executable running
// now. The switch shows what the system does: on only while the entry is
// there and starts this very executable. The entry is written or removed
// only when the user turns the switch, never at start, so that a copy of
// the program started from elsewhere does not take the entry over and an
// entry the user deleted stays deleted.
namespace tidex_lib::shell {

// True when the system starts this executable at login.
bool start_at_login_enabled();

// Makes the system start this executable hidden at login (`on`), or no
// longer. Fails with the text to show: where the entry is and why.
std::expected<void, std::string> set_start_at_login(bool on);

}  // namespace tidex_lib::shell
