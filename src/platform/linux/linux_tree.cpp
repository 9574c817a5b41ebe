#include "platform/linux/linux_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <utility>

namespace tidex_lib::platform {
namespace {

// How many folders of the walk's way down stay open at most; the top one
// (the caller's) comes on top of these.
constexpr std::size_t kOpenLevels = 32;

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One folder on the way down from the top.
struct Level {
  int fd = -1;  // -1 while closed to save descriptors
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;                // its name in the level above
  std::vector<std::string> names;  // entries still to visit, the next one last
};

bool same_identity(const struct stat& st, dev_t device, ino_t inode) {
  return st.st_dev == device && st.st_ino == inode;
}

// The entries of `fd`, the next one to visit last.
std::vector<std::string> names_to_visit(int fd) {
  std::vector<std::string> names = folder_names(fd);
  std::reverse(names.begin(), names.end());
  return names;
}

// Opens the folder above the open folder `child` and checks that it is the
// one the walk came from; -1 otherwise.
int open_parent(int child, dev_t device, ino_t inode) {
  const int parent = ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    return -1;
  }
  struct stat st {};
  if (::fstat(parent, &st) != 0 || !same_identity(st, device, inode)) {
    ::close(parent);
    return -1;
  }
  return parent;
}

// Opens the folder `name` in `folder` when it is still the folder that `st`
// describes; -1 otherwise.
int open_child(int folder, const std::string& name, const struct stat& st) {
  const int child = ::openat(folder, name.c_str(), kOpenFolder);
  if (child < 0) {
    return -1;
  }
  struct stat opened {};
  if (::fstat(child, &opened) != 0 || !same_identity(opened, st.st_dev, st.st_ino)) {
    ::close(child);
    errno = ENOENT;  // the folder that was read is gone
    return -1;
  }
  return child;
}

}  // namespace

std::vector<std::string> folder_names(int folder) {
  std::vector<std::string> names;
  const int copy = ::dup(folder);
  if (copy < 0) {
    return names;
  }
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

void walk_tree(int top, TreeVisitor& visitor) {
  struct stat top_st {};
  if (::fstat(top, &top_st) != 0) {
    return;
  }
  // Levels [first_open, size) are open, [1, first_open) closed; level 0 is
  // the caller's and stays open.
  std::vector<Level> way;
  way.push_back({top, top_st.st_dev, top_st.st_ino, std::string(), names_to_visit(top)});
  std::size_t first_open = 1;
  while (way.size() > 1 || !way.back().names.empty()) {
    if (visitor.stop()) {
      break;
    }
    Level& level = way.back();
    if (level.names.empty()) {
      // This folder is done: climb to the one above, reopening it if needed.
      Level done = std::move(level);
      way.pop_back();
      Level& parent = way.back();
      if (parent.fd < 0) {
        parent.fd = open_parent(done.fd, parent.device, parent.inode);
        first_open = way.size() - 1;
      }
      ::close(done.fd);
      if (parent.fd < 0) {
        break;
      }
      visitor.folder_left(parent.fd, done.name);
      continue;
    }
    std::string name = std::move(level.names.back());
    level.names.pop_back();
    struct stat st {};
    if (::fstatat(level.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        visitor.unreadable(errno);
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      visitor.file(level.fd, name, st);
      continue;
    }
    const int child = open_child(level.fd, name, st);
    if (child < 0) {
      if (errno != ENOENT) {
        visitor.unreadable(errno);
      }
      visitor.folder_left(level.fd, name);
      continue;
    }
    std::vector<std::string> names = names_to_visit(child);
    way.push_back({child, st.st_dev, st.st_ino, std::move(name), std::move(names)});
    if (way.size() - first_open > kOpenLevels) {
      ::close(way[first_open].fd);
      way[first_open].fd = -1;
      ++first_open;
    }
  }
  // A walk that lost its way back ends here and closes what it holds.
  for (std::size_t i = 1; i < way.size(); ++i) {
    if (way[i].fd >= 0) {
      ::close(way[i].fd);
    }
  }
}

}  // namespace tidex_lib::platform
