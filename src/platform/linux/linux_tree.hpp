#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// Walking a folder tree on Linux at any depth with a bounded number of open
// descriptors, never following a link.
namespace tidex_lib::platform {

// What a walk reports. `folder` is an open descriptor of the folder that
// holds the entry named `name`, valid during the call.
class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // A non-folder (a link is one, whatever it points at); `st` is its lstat.
  virtual void file(int folder, const std::string& name, const struct stat& st) = 0;
  // A folder, after everything below it was visited, or when it could not
  // be entered.
  virtual void folder_left(int folder, const std::string& name) = 0;
  // An entry that could not be read or entered, with the system's error
  // (never ENOENT: an entry that went away meanwhile is no failure).
  virtual void unreadable(int /*error*/) {}
  // Asked before each entry: true ends the walk there, between two entries.
  virtual bool stop() { return false; }
};

// The names in the open folder `folder` ("." and ".." left out), in the
// order the system gives them; the descriptor stays open and unmoved.
std::vector<std::string> folder_names(int folder);

// Visits everything below the open folder `top`, depth first, the contents
// of a folder before the folder. Folders are entered only when they are real
// folders (O_NOFOLLOW, same device and inode as read). Whatever the depth,
// at most a few dozen descriptors are open: deeper walks close the folders
// they passed and climb back through "..", checked by device and inode; when
// the way back no longer leads to the folder left, the walk ends there.
// Entries that cannot be read are passed over (and reported to `unreadable`).
void walk_tree(int top, TreeVisitor& visitor);

}  // namespace tidex_lib::platform
