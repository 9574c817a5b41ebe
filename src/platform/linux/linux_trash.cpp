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

bool is_permission_error(int error) {
  return error == EACCES || error == EPERM;
}

// Removes everything below a folder, links as links; what cannot be removed
// stays (and so does every folder above it). Remembers why the first entry
// stayed: a permission error met on the way explains a folder that could not
// be removed because it was not empty.
class Remove : public TreeVisitor {
 public:
  // `top` is the folder the walk starts in; `run`, when given, watches it.
  Remove(int top, RunTracker* run) : top_(top), run_(run) {}

  void file(int folder, const std::string& name, const struct stat& st) override {
    if (::unlinkat(folder, name.c_str(), 0) != 0) {
      failed(errno);
    } else if (st.st_size > 0) {
      removed_bytes += static_cast<std::uint64_t>(st.st_size);
    }
    entry_done(folder);
  }
  void folder_left(int folder, const std::string& name) override {
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
      failed(errno);
    }
    entry_done(folder);
  }
  bool stop() override { return run_ != nullptr && run_->stop_here(); }

  // The apparent size of the files removed.
  std::uint64_t removed_bytes = 0;
  void unreadable(int error) override {
    if (is_permission_error(error) && !permission_error_) {
      permission_error_ = error;
    }
  }

  // Why something stayed; nothing when everything went.
  std::optional<int> error() const {
    if (error_ && !is_permission_error(*error_) && permission_error_) {
      return permission_error_;
    }
    return error_;
  }

 private:
  void failed(int error) {
    if (error == ENOENT) {
      return;  // gone meanwhile
    }
    if (is_permission_error(error)) {
      permission_error_ = permission_error_.value_or(error);
    }
    if (!error_ || (!is_permission_error(*error_) && is_permission_error(error))) {
      error_ = error;
    }
  }

  // One entry of the top folder is through.
  void entry_done(int folder) {
    if (run_ != nullptr && folder == top_) {
      run_->step();
    }
  }

  int top_;
  RunTracker* run_;
  std::optional<int> error_;
  std::optional<int> permission_error_;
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

// A real folder (no link) of this process's user.
bool is_own_folder(const std::filesystem::path& path, struct stat& st) {
  return is_real_folder(path, st) && st.st_uid == ::geteuid();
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
  if (home_trash && is_own_folder(*home_trash, st)) {
    add(*home_trash, st);
  }
  const std::string uid = std::to_string(::getuid());
  for (const std::filesystem::path& top : mount_points) {
    struct stat shared {};
    const std::filesystem::path shared_trash = top / ".Trash";
    if (is_real_folder(shared_trash, shared) && (shared.st_mode & S_ISVTX) != 0) {
      const std::filesystem::path user_trash = shared_trash / uid;
      if (is_own_folder(user_trash, st)) {
        add(user_trash, st);
      }
    }
    const std::filesystem::path own_trash = top / (".Trash-" + uid);
    if (is_own_folder(own_trash, st)) {
      add(own_trash, st);
    }
  }
  return folders;
}

std::uint64_t trashed_entries(const std::filesystem::path& trash) {
  const Fd root(::open(trash.c_str(), kOpenFolder));
  if (!root.valid()) {
    return 0;
  }
  const Fd files(::openat(root.get(), "files", kOpenFolder));
  return files.valid() ? folder_names(files.get()).size() : 0;
}

std::uint64_t trashed_bytes(const std::filesystem::path& trash) {
  const Fd root(::open(trash.c_str(), kOpenFolder));
  struct stat root_st {};
  if (!root.valid() || ::fstat(root.get(), &root_st) != 0 || root_st.st_uid != ::geteuid()) {
    return 0;
  }
  const Fd files(::openat(root.get(), "files", kOpenFolder));
  if (!files.valid()) {
    return 0;
  }
  Measure measure;
  walk_tree(files.get(), measure);
  return measure.total;
}

EmptiedTrashFolder empty_trash_folder(const std::filesystem::path& trash, RunTracker* run) {
  EmptiedTrashFolder emptied;
  // Opened as the listing saw it: a link put in its place meanwhile, or a
  // folder of another user, is left alone.
  Fd root(::open(trash.c_str(), kOpenFolder));
  struct stat root_st {};
  if (!root.valid() || ::fstat(root.get(), &root_st) != 0 || root_st.st_uid != ::geteuid()) {
    return emptied;
  }
  const Fd files(::openat(root.get(), "files", kOpenFolder));
  const bool files_missing = !files.valid() && errno == ENOENT;
  if (files.valid()) {
    Measure measure;
    walk_tree(files.get(), measure);
    emptied.bytes = measure.total;
    Remove remove(files.get(), run);
    walk_tree(files.get(), remove);
    emptied.error = remove.error();
    if (run != nullptr && run->stopped()) {
      emptied.bytes = remove.removed_bytes;
    }
  } else if (!files_missing) {
    emptied.error = errno;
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
  return emptied;
}

}  // namespace tidex_lib::platform
