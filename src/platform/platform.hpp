#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_context.hpp"

namespace tidex_lib::platform {

// What a failed call means to its caller, beyond the system's code.
enum class ErrorKind : std::uint8_t {
  kOther,
  kAlreadyExists,     // the name is taken
  kNotFound,          // the entry, or a folder on the way to it, is missing
  kPermissionDenied,  // the system refused access
  kNoSpace,           // the volume, or the user's quota on it, is full
  kProgramNotFound,   // the executable search found no such program
  kWatchLimit,        // a system limit on folder watches is reached (the message names it)
  // What stands at a target folder's name is not a real folder of the
  // Desktop's owner on the Desktop's volume (open_target_folder): one kind
  // per reason. The code is the system's nearest (ELOOP, ENOTDIR, EPERM,
  // EXDEV here).
  kTargetIsLink,       // a symbolic link (a junction or any reparse point on Windows)
  kTargetNotFolder,    // a file or anything else that is no folder
  kTargetOtherOwner,   // a folder of another user than the Desktop's
  kTargetOtherVolume,  // a folder on another volume than the Desktop's (a mount point)
};

// True for the four kinds of a refused target folder.
inline bool is_refused_target(ErrorKind kind) {
  return kind == ErrorKind::kTargetIsLink || kind == ErrorKind::kTargetNotFolder ||
         kind == ErrorKind::kTargetOtherOwner || kind == ErrorKind::kTargetOtherVolume;
}

// The kind of the system's error `code` (errno here, the value of
// GetLastError on Windows): each platform layer defines it.
ErrorKind error_kind(int code);

// A failed operating-system call: the system's own error code and its kind.
struct OsError {
  // The error of the system's `code`, of the kind `error_kind` gives it.
  explicit OsError(int error_code) : code(error_code), kind(error_kind(error_code)) {}
  OsError(int error_code, ErrorKind known_kind) : code(error_code), kind(known_kind) {}

  int code;
  ErrorKind kind;
};

// The system's message for `error`, in the user's language, such as "File
// exists" (strerror here, FormatMessageW on Windows).
std::string error_message(const OsError& error);

template <class T>
using OsResult = std::expected<T, OsError>;

using Clock = std::chrono::system_clock;

// A name as the file system stores it: bytes here, UTF-16 units on Windows.
// It need not be valid Unicode; platform/names.hpp derives its text.
using NativeName = std::filesystem::path::string_type;
using NativeNameView = std::basic_string_view<NativeName::value_type>;

// The separator between a folder and a name in a path's text: "/" here,
// "\" on Windows.
inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

enum class EntryKind : std::uint8_t { kFile, kFolder, kOther };

// What the commands read of an entry, with symbolic links followed.
struct Attributes {
  EntryKind kind = EntryKind::kOther;
  Clock::time_point modified;  // last write
};

// One entry of a one-level listing. `kind` is set when the listing knows the
// entry's kind (links followed) without another read; otherwise the caller
// reads the attributes.
struct DirEntry {
  NativeName name;  // never "." or ".."
  std::optional<EntryKind> kind;
};

// A one-level listing, delivering entries in the order the system gives them.
class Listing {
 public:
  virtual ~Listing() = default;
  // The next entry, nothing at the end, or the error of fetching it.
  virtual OsResult<std::optional<DirEntry>> next() = 0;
};

// What emptying the trash tells of what it held just before: the bytes this
// layer measured, or else the output of the system's helper program that
// measured and emptied it, for the caller to read.
// Where this layer removes the entries itself, also where each removed
// entry stood before it was trashed, as its description in the trash says
// (the entry's name in the trash, below that trash's files/ folder, where
// there is no description); none from the system's helper program.
struct EmptiedTrash {
  std::optional<std::uint64_t> bytes;
  std::string helper_output;                        // only when `bytes` is absent
  std::vector<std::filesystem::path> removed = {};  // in the order they went
};

// What the user's trash holds: the entries directly in it (what a file
// manager lists) and the bytes of everything in it.
struct TrashSize {
  std::uint64_t items = 0;
  std::uint64_t bytes = 0;
};

// A regular file opened for reading, from its start. Its size is the one it
// had when it was opened.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to `buffer.size()` bytes from where the last read ended: the
  // number read, 0 at the end of the file.
  virtual OsResult<std::size_t> read(std::span<std::byte> buffer) = 0;
};

// A local calendar date.
struct LocalDate {
  int year = 1970;  // full year, such as 2024
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
};

// What a watch of one folder tells about a name directly in it.
enum class WatchEventKind : std::uint8_t {
  kWritten,     // an entry was closed after being opened for writing
  kMovedIn,     // an entry was renamed to this name, from inside or outside the folder
  kLinked,      // a link, symbolic or hard, was made under this name
  kCreated,     // a new entry under this name: its writer may still be at work
  kModified,    // the entry's content changed
  kRemoved,     // the entry was deleted, or renamed away from this name
  kOverflow,    // events were lost (no name): only a fresh listing tells what changed
  kFolderGone,  // the watched folder was deleted, moved or unmounted (no name): the watch ended
};

struct WatchEvent {
  WatchEventKind kind = WatchEventKind::kOverflow;
  NativeName name;         // empty for kOverflow and kFolderGone
  bool is_folder = false;  // the entry is a folder (as far as the event tells)
  // For kMovedIn: the name the entry had in this folder when it was renamed
  // within it (its kRemoved comes just before); empty when it came from
  // elsewhere, or the system does not tell.
  NativeName from = {};
};

// The events of one folder, from the moment the watch was opened. Events
// come from the system as they happen: nothing is polled.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Waits until events come, `timeout` passes (forever when absent) or
  // wake() is called, and returns the events read, oldest first: empty on
  // a timeout or a wake. After kFolderGone every call returns nothing at
  // once. Fails with the system's error when reading the events failed.
  virtual OsResult<std::vector<WatchEvent>> next(
      std::optional<std::chrono::milliseconds> timeout) = 0;
  // Makes a next() in progress (or the next one) return at once. Safe to call
  // from any thread, and from a signal handler.
  virtual void wake() = 0;
};

// Which folder a handle holds: the same folder as long as these match, even
// when its path now names another (a Desktop replaced by a link, a target
// renamed away).
struct FolderIdentity {
  std::uint64_t device = 0;  // st_dev here; the volume serial number on Windows
  std::uint64_t inode = 0;   // st_ino here; the file index on Windows
  std::uint32_t owner = 0;   // st_uid here; 0 on Windows, where it is not compared
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// An open folder: a descriptor here (O_DIRECTORY), a directory handle on
// Windows. Names given with it are resolved in that folder itself, whatever
// its path has come to name since it was opened, and never through a link
// in a path. The platform that opened it is the only one that may be given
// it (a FaultPlatform passes its inner platform's handles on unchanged).
// Closed when destroyed. Not shared between threads.
class FolderHandle {
 public:
  FolderHandle(std::filesystem::path path, FolderIdentity identity)
      : path_(std::move(path)), identity_(identity) {}
  virtual ~FolderHandle() = default;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // The path it was opened by: for the user's messages and for calls that
  // only read (a listing, a name limit). Acting calls take the handle.
  const std::filesystem::path& path() const { return path_; }
  // The folder's identity, read from the open handle.
  const FolderIdentity& identity() const { return identity_; }

 private:
  std::filesystem::path path_;
  FolderIdentity identity_;
};

// Every file-system and clock operation the commands make. The system
// implementation is `system_platform()`; tests substitute their own to inject
// faults or fix the clock.
class Platform {
 public:
  virtual ~Platform() = default;

  // The user's Desktop folder, looked up afresh; nothing when there is none:
  // when the system names no Desktop, or what it names does not exist or is
  // not a folder (links followed).
  virtual std::optional<std::filesystem::path> desktop_path() = 0;

  // Opens a one-level listing of `folder`.
  virtual OsResult<std::unique_ptr<Listing>> list(const std::filesystem::path& folder) = 0;

  // Reads the attributes of `path`, links followed.
  virtual OsResult<Attributes> attributes(const std::filesystem::path& path) = 0;

  // True when anything, even a dangling link, stands at `path`.
  virtual bool entry_exists(const std::filesystem::path& path) = 0;

  // True when `a` and `b`, links followed, are one and the same file (one
  // device and inode here; the system's own file identity elsewhere), as
  // through a link or a hard link. Fails when either cannot be read.
  virtual OsResult<bool> same_file(const std::filesystem::path& a,
                                   const std::filesystem::path& b) = 0;

  // Succeeds when `name` names one entry directly inside a folder; fails
  // with the system's invalid-argument (invalid-name) error when it is empty,
  // "." or "..", or holds a path separator or NUL, so that joined to a
  // folder it would name something else.
  virtual OsResult<void> check_entry_name(NativeNameView name) = 0;

  // Renames `from` to `to` on the same volume; fails with an error of kind
  // kAlreadyExists when anything, even a dangling link, stands at `to`.
  // Never replaces.
  virtual OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) = 0;

  // --- Moves relative to open folders -------------------------------------
  // Every command that moves opens the Desktop once with open_folder, its
  // target folders with open_target_folder relative to it, and moves with
  // rename_at between the two handles: a link standing at a target's name,
  // or a Desktop path swapped for a link while the command runs, can never
  // send an entry out of the Desktop. The watch pins its Desktop the same
  // way: open_folder, then compare identity() with a later open_folder of
  // the configured path to see whether it still names the same folder.

  // Opens the folder at `path`, links followed (the user's Desktop may be a
  // link to a folder elsewhere: it is the folder the user chose). Fails with
  // the system's error, of kind kNotFound when nothing or no folder is there.
  virtual OsResult<std::unique_ptr<FolderHandle>> open_folder(
      const std::filesystem::path& path) = 0;

  // Opens the folder `name` directly in `parent` (a name that
  // check_entry_name accepts), creating it first when nothing stands there
  // and `create` is true; never follows a link at `name`. Accepts only a real
  // folder of `parent`'s owner on `parent`'s volume; fails with a refused
  // kind (is_refused_target) for anything else standing there, without changing it
  // (a folder it created itself of another owner, as when the program runs
  // as another user than the Desktop's, is refused and left there). Fails
  // with kNotFound when it is missing and `create` is false, else with the
  // system's error of creating or opening it.
  virtual OsResult<std::unique_ptr<FolderHandle>> open_target_folder(const FolderHandle& parent,
                                                                     NativeNameView name,
                                                                     bool create) = 0;

  // Renames the entry `from` directly in `from_folder` to `to` directly in
  // `to_folder` (both names as check_entry_name accepts them), the entry
  // itself and never a link's target; fails with kAlreadyExists when
  // anything, even a dangling link, stands at `to`. Never replaces. Fails
  // with kNotFound when `from` is gone (or `to_folder` was deleted), with
  // the system's error otherwise (EXDEV across volumes).
  virtual OsResult<void> rename_at(const FolderHandle& from_folder, NativeNameView from,
                                   const FolderHandle& to_folder, NativeNameView to) = 0;

  // The longest name, in the units of a NativeName (bytes here, UTF-16
  // units on Windows), that an entry directly in `folder` may have; nothing
  // when the system cannot say.
  virtual std::optional<std::size_t> name_limit(const std::filesystem::path& folder) = 0;

  // Creates one folder; its parent must exist.
  virtual OsResult<void> create_folder(const std::filesystem::path& path) = 0;

  // Creates a folder and every missing ancestor.
  virtual OsResult<void> create_folders(const std::filesystem::path& path) = 0;

  // Deletes a non-folder (a link is deleted, not its target).
  virtual OsResult<void> remove_file(const std::filesystem::path& path) = 0;

  // Removes an empty folder; a link to a folder is removed as a link.
  virtual OsResult<void> remove_folder(const std::filesystem::path& path) = 0;

  // The current time of the system clock (may lie before 1970).
  virtual Clock::time_point now() = 0;

  // The local calendar date at `when`, by the system's time-zone rules.
  virtual LocalDate local_date(Clock::time_point when) = 0;

  // The first instant of the local calendar day that holds `when`.
  virtual Clock::time_point start_of_local_day(Clock::time_point when) = 0;

  // Blocks the calling thread for at least `duration` (the system may round
  // it up to its timer's step).
  virtual void wait(std::chrono::microseconds duration) = 0;

  // Opens a watch of the entries directly in `folder` (not of the folders
  // below it). Fails with the system's error when `folder` cannot be watched;
  // where the system offers no watch, with an error of kind kOther.
  virtual OsResult<std::unique_ptr<FolderWatch>> watch_folder(
      const std::filesystem::path& folder) = 0;

  // Empties the user's trash (every trash this user has) and tells what it
  // held just before. Fails when nothing could be measured at all, or when
  // the system's helper program could not be started (kind kProgramNotFound
  // when there is none). Where this layer removes the entries itself (Linux),
  // it also fails when an entry stays because it could not be removed, with
  // the system's error (a permission error when one stood in the way);
  // every trash is still emptied as far as it goes. Watched by `run` where
  // this layer removes the entries itself: its total is the number of
  // entries directly in the trashes, and a stop request ends the emptying
  // between two removals; `bytes` then counts what was removed, and what
  // stays keeps its description (restorable, as before).
  virtual OsResult<EmptiedTrash> empty_trash(RunContext& run) = 0;

  // Measures the user's trash (every trash this user has) as empty_trash
  // would find it, changing nothing. Fails when it cannot be measured at all.
  virtual OsResult<TrashSize> measure_trash() = 0;

  // Opens the regular file at `path` (links followed) for reading. Fails
  // with the system's error, and with an invalid-argument error when what
  // stands there is no regular file (a folder, a pipe, a device): opening
  // never waits for a writer.
  virtual OsResult<std::unique_ptr<ReadableFile>> open_for_reading(
      const std::filesystem::path& path) = 0;
};

// The operating system's implementation, shared by the whole process.
Platform& system_platform();

}  // namespace tidex_lib::platform
