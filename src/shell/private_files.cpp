#include "shell/private_files.hpp"

#include <fcntl.h>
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
                                                         const std::string& name, int flags) {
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

}  // namespace tidex_lib::shell
