#include "platform/linux/linux_trash.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>

#include "platform/linux/linux_tree.hpp"

namespace tidex_lib::platform {
namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Sums the apparent sizes of the non-folders below a folder, links not
// followed.
class Measure : public TreeVisitor {
 public:
  void file(int /*folder*/, const std::string& /*name*/, const struct stat& st) override {
    if (st.st_size > 0) {
      total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  void folder_left(int /*folder*/, const std::string& /*name*/) override {}

  std::uint64_t total = 0;
};

// Removes everything below a folder, links as links; what cannot be removed
// stays (and so does every folder above it).
class Remove : public TreeVisitor {
 public:
  void file(int folder, const std::string& name, const struct stat& /*st*/) override {
    ::unlinkat(folder, name.c_str(), 0);
  }
  void folder_left(int folder, const std::string& name) override {
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
};

// Whether the trashed entry `name` is gone from the trash's files/ folder:
// read through `files` when that folder could be opened; otherwise gone
// only when the folder itself does not exist.
bool entry_gone(const Fd& files, bool files_missing, const std::string& name) {
  if (!files.valid()) {
    return files_missing;
  }
  struct stat st {};
  return ::fstatat(files.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool is_real_folder(const std::filesystem::path& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::filesystem::path> trash_folders(
    const std::optional<std::filesystem::path>& home_trash,
    const std::vector<std::filesystem::path>& mount_points) {
  std::vector<std::filesystem::path> folders;
  std::set<std::pair<dev_t, ino_t>> seen;
  auto add = [&](const std::filesystem::path& path, const struct stat& st) {
    if (seen.emplace(st.st_dev, st.st_ino).second) {
      folders.push_back(path);
    }
  };
  struct stat st {};
  if (home_trash && ::stat(home_trash->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    add(*home_trash, st);
  }
  const std::string uid = std::to_string(::getuid());
  for (const std::filesystem::path& top : mount_points) {
    struct stat shared {};
    const std::filesystem::path shared_trash = top / ".Trash";
    if (is_real_folder(shared_trash, shared) && (shared.st_mode & S_ISVTX) != 0) {
      const std::filesystem::path user_trash = shared_trash / uid;
      if (is_real_folder(user_trash, st)) {
        add(user_trash, st);
      }
    }
    const std::filesystem::path own_trash = top / (".Trash-" + uid);
    if (is_real_folder(own_trash, st)) {
      add(own_trash, st);
    }
  }
  return folders;
}

std::uint64_t empty_trash_folder(const std::filesystem::path& trash) {
  Fd root(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) {
    return 0;
  }
  std::uint64_t size = 0;
  const Fd files(::openat(root.get(), "files", kOpenFolder));
  const bool files_missing = !files.valid() && errno == ENOENT;
  if (files.valid()) {
    Measure measure;
    walk_tree(files.get(), measure);
    size = measure.total;
    Remove remove;
    walk_tree(files.get(), remove);
  }
  // An entry's description goes only with the entry: what could not be
  // removed stays visible to file managers and restorable.
  constexpr std::string_view kInfoSuffix = ".trashinfo";
  if (Fd info(::openat(root.get(), "info", kOpenFolder)); info.valid()) {
    for (const std::string& name : folder_names(info.get())) {
      if (name.ends_with(kInfoSuffix) &&
          entry_gone(files, files_missing, name.substr(0, name.size() - kInfoSuffix.size()))) {
        ::unlinkat(info.get(), name.c_str(), 0);
      }
    }
  }
  ::unlinkat(root.get(), "directorysizes", 0);
  return size;
}

}  // namespace tidex_lib::platform
