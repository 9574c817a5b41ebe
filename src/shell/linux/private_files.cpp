#include "shell/private_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tidex_lib::shell {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Makes the open `fd` (named `what`) this user's private entry of `mode`.
std::expected<void, std::string> make_private(int fd, const std::string& what, mode_t mode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return std::unexpected(failure(what, errno));
  }
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(what + ": belongs to user " + std::to_string(st.st_uid));
  }
  if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
    return std::unexpected(failure(what, errno));
  }
  return {};
}

std::expected<FileHandle, std::string> open_folder_at(int parent, const std::string& name,
                                                      const std::string& what) {
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(failure(what, errno));
  }
  FileHandle folder(::openat(parent, name.c_str(), kOpenFolder));
  if (!folder.valid()) {
    // ELOOP, or ENOTDIR for a link to something else: either way not the
    // folder it must be.
    return std::unexpected(failure(what, errno));
  }
  if (auto made = make_private(folder.get(), what, 0700); !made) {
    return std::unexpected(made.error());
  }
  return folder;
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int FileHandle::release() {
  return std::exchange(fd_, -1);
}

std::expected<FileHandle, std::string> open_private_folder(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  // Missing ancestors become the user's own private folders; existing ones
  // stay as they are.
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : parent) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      ::chmod(prefix.c_str(), 0700);  // the umask may have taken more
    }
  }
  FileHandle top(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top.valid()) {
    return std::unexpected(failure(parent.string(), errno));
  }
  return open_folder_at(top.get(), path.filename().string(), path.string());
}

std::expected<FileHandle, std::string> open_private_folder(const FileHandle& parent,
                                                           const std::string& name) {
  return open_folder_at(parent.get(), name, name);
}

std::expected<FileHandle, std::string> open_private_file(const FileHandle& folder,
                                                         const std::string& name,
                                                         FileAccess access) {
  const int flags = access == FileAccess::kAppend ? O_WRONLY | O_APPEND : O_RDWR;
  FileHandle file(::openat(folder.get(), name.c_str(),
                           flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
  if (!file.valid()) {
    return std::unexpected(failure(name, errno));
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    return std::unexpected(failure(name, errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(name + ": not a regular file");
  }
  if (st.st_nlink != 1) {
    return std::unexpected(name + ": has other names (hard links)");
  }
  if (auto made = make_private(file.get(), name, 0600); !made) {
    return std::unexpected(made.error());
  }
  // Back to blocking writes for a regular file (O_NONBLOCK only kept the
  // open itself from waiting).
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

void make_private_if_own(const FileHandle& folder, const std::string& name) {
  const FileHandle file(
      ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (file.valid() && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == ::geteuid()) {
    ::fchmod(file.get(), 0600);
  }
}

std::expected<void, std::string> remove_entry(const FileHandle& folder, const std::string& name) {
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(std::string(std::strerror(errno)));
  }
  return {};
}

bool rename_entry(const FileHandle& folder, const std::string& from, const std::string& to) {
  return ::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) == 0;
}

std::uint64_t file_size(const FileHandle& file) {
  struct stat st {};
  return ::fstat(file.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::size_t append_text(const FileHandle& file, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(file.get(), text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

bool replace_contents(const FileHandle& file, std::string_view text) {
  return ::ftruncate(file.get(), 0) == 0 &&
         ::pwrite(file.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool truncate_file(const FileHandle& file) {
  return ::ftruncate(file.get(), 0) == 0;
}

std::string read_start(const FileHandle& file, std::size_t most) {
  std::string text(most, '\0');
  const ssize_t got = ::pread(file.get(), text.data(), most, 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

std::expected<bool, std::string> try_lock(const FileHandle& file) {
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
    return true;
  }
  if (errno == EWOULDBLOCK) {
    return false;
  }
  return std::unexpected(std::string(std::strerror(errno)));
}

bool is_private_folder(const std::filesystem::path& folder) {
  struct stat st {};
  return !folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace tidex_lib::shell
