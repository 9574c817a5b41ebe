#include "platform/linux/linux_trash.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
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

// The longest description read: far more than a path's Path= line needs.
constexpr std::size_t kMaxTrashInfoBytes = 64 * 1024;

// `text` with each %XX decoded to its byte; a % not followed by two hex
// digits stays as it is.
std::string percent_decoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The top folder of the volume whose trash `trash` is (`$top/.Trash-$uid`,
// `$top/.Trash/$uid`), against which its descriptions' relative paths are
// read; empty for the home trash, whose descriptions name absolute paths.
std::filesystem::path trash_top(const std::filesystem::path& trash) {
  if (trash.filename().native().starts_with(".Trash-")) {
    return trash.parent_path();
  }
  if (trash.parent_path().filename() == ".Trash") {
    return trash.parent_path().parent_path();
  }
  return {};
}

// Where the description `name` in the open `info` folder says its entry
// stood: the Path key of its [Trash Info] group, percent-decoded, a relative
// one joined to `top`. Nothing when it is no regular file (read without
// following a link or waiting on a pipe), is longer than kMaxTrashInfoBytes,
// or names no usable path.
std::optional<std::filesystem::path> trashed_from(int info, const std::string& name,
                                                  const std::filesystem::path& top) {
  const Fd file(::openat(info, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > static_cast<off_t>(kMaxTrashInfoBytes)) {
    return std::nullopt;
  }
  std::string text(kMaxTrashInfoBytes, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  bool in_group = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.starts_with('[')) {
      in_group = line == "[Trash Info]";
    } else if (in_group && line.starts_with("Path=")) {
      const std::string path = percent_decoded(line.substr(5));
      if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
      }
      std::filesystem::path from(path);
      if (from.is_relative()) {
        if (top.empty()) {
          return std::nullopt;
        }
        from = top / from;
      }
      // A description that names a folder ("/a/b/") names its last part.
      if (!from.has_filename()) {
        from = from.parent_path();
      }
      return from.lexically_normal();
    }
  }
  return std::nullopt;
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
  // The entries there before: those gone afterwards were removed.
  const std::vector<std::string> trashed =
      files.valid() ? folder_names(files.get()) : std::vector<std::string>();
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
  const Fd info(::openat(root.get(), "info", kOpenFolder));
  // Where each removed entry stood, read from its description before that goes.
  const std::filesystem::path top = trash_top(trash);
  for (const std::string& name : trashed) {
    if (!entry_gone(files, files_missing, name)) {
      continue;
    }
    std::optional<std::filesystem::path> from;
    if (info.valid()) {
      from = trashed_from(info.get(), name + std::string(kInfoSuffix), top);
    }
    emptied.removed.push_back(from ? std::move(*from) : trash / "files" / name);
  }
  if (info.valid()) {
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
