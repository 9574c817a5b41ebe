#pragma once

#include <expected>
#include <filesystem>
#include <string>

// The program's own folders and files (the data folder, the log, the
// instance lock, the web storage): only this user may enter the folders
// (0700) and read the files (0600), whatever the umask, and nothing is
// opened through a link, so that no one can lead a write elsewhere.
namespace tidex_lib::shell {

// An open file descriptor, closed with the object.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// Opens the folder at `path`, creating it and its missing ancestors (0700).
// Fails with the reason when its last part is a link or no folder, or when
// it belongs to another user; otherwise its mode becomes 0700.
std::expected<FileHandle, std::string> open_private_folder(const std::filesystem::path& path);

// The same for the folder `name` directly in the open folder `parent`.
std::expected<FileHandle, std::string> open_private_folder(const FileHandle& parent,
                                                           const std::string& name);

// Opens the file `name` directly in the open folder `folder` with `flags`
// (O_WRONLY or O_RDWR, O_APPEND...), created 0600 when missing. Fails with
// the reason when it is a link, no regular file, another user's, or has
// another name elsewhere (a hard link); otherwise its mode becomes 0600.
// Never blocks on a FIFO or device.
std::expected<FileHandle, std::string> open_private_file(const FileHandle& folder,
                                                         const std::string& name, int flags);

}  // namespace tidex_lib::shell
