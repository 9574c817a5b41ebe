#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

// Starting the program at login, as the user's system offers it: an XDG
// autostart entry on Linux, the "Run" value on Windows. The entry starts the
// program with --hidden, so that it comes up in the tray with its window
// hidden.
namespace tidex_lib::platform {

// What the system's start-up settings show of the program.
struct LoginProgram {
  // Reverse-DNS identifier: the autostart entry's file name and icon.
  std::string identifier;
  // The product's name: the entry's Name, the Run value's name.
  std::string name;
  // The entry's Comment by locale ("" for the untranslated one).
  std::vector<std::pair<std::string, std::string>> comments;
};

class LoginItem {
 public:
  virtual ~LoginItem() = default;

  // True when the system starts `program` at login: the entry is there, is
  // not turned off in it, and starts `program` (an absolute path). An entry
  // for another copy of the program, or one unreadable, is off.
  virtual bool enabled(const std::filesystem::path& program) = 0;

  // Makes the system start `program` (an absolute path) with --hidden at
  // login, replacing any entry there. Fails with the system's error.
  virtual OsResult<void> enable(const std::filesystem::path& program) = 0;

  // Removes the entry (a link standing there, never what it points at);
  // nothing there is no error. Fails with the system's error.
  virtual OsResult<void> disable() = 0;

  // Where the entry is, for messages: a file's path, or the registry key and
  // value.
  virtual std::string location() = 0;
};

// The system's login entry for `program`.
std::unique_ptr<LoginItem> system_login_item(LoginProgram program);

}  // namespace tidex_lib::platform
