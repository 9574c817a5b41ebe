#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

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

// How a private file is opened: to append to it, or to read and write it.
enum class FileAccess { kAppend, kReadWrite };

// Opens the file `name` directly in the open folder `folder` for `access`,
// created 0600 when missing. Fails with the reason when it is a link, no
// regular file, another user's, or has another name elsewhere (a hard
// link); otherwise its mode becomes 0600. Never blocks on a FIFO or device.
std::expected<FileHandle, std::string> open_private_file(const FileHandle& folder,
                                                         const std::string& name,
                                                         FileAccess access);

// Makes the file `name` in `folder` private (0600) when it is a regular file
// of this user; anything else (a link, which is never followed, a FIFO,
// another user's file, nothing) is left as it is.
void make_private_if_own(const FileHandle& folder, const std::string& name);

// Removes the entry `name` (a link itself, never what it leads to) from
// `folder`; nothing there is no failure. Fails with the reason.
std::expected<void, std::string> remove_entry(const FileHandle& folder, const std::string& name);

// Renames `from` to `to` inside `folder`; false when it failed.
bool rename_entry(const FileHandle& folder, const std::string& from, const std::string& to);

// The size of the open file in bytes; 0 when it cannot be read.
std::uint64_t file_size(const FileHandle& file);

// Appends `text`, going on after interrupted writes; the bytes written,
// fewer than the text's when a write failed.
std::size_t append_text(const FileHandle& file, std::string_view text);

// Empties the file, then writes `text` at its start; false when either failed.
bool replace_contents(const FileHandle& file, std::string_view text);

// Empties the file; false when it failed.
bool truncate_file(const FileHandle& file);

// Up to `most` bytes from the file's start; empty when it cannot be read.
std::string read_start(const FileHandle& file, std::size_t most);

// Takes the exclusive lock of the open file without waiting: true once this
// process holds it, false when another one does; fails with the reason when
// the file cannot be locked at all. The system lets it go with the file's
// last descriptor, however the process ended, so no stale lock can block.
std::expected<bool, std::string> try_lock(const FileHandle& file);

// Whether `folder` is a real folder (no link) of this user that no one else
// may enter.
bool is_private_folder(const std::filesystem::path& folder);

}  // namespace tidex_lib::shell
