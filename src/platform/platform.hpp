#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidex_lib::platform {

// A failed operating-system call: its errno value.
struct OsError {
  int code = 0;
};

template <class T>
using OsResult = std::expected<T, OsError>;

using Clock = std::chrono::system_clock;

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
  std::string name;  // the name's bytes, never "." or ".."
  std::optional<EntryKind> kind;
};

// A one-level listing, delivering entries in the order the system gives them.
class Listing {
 public:
  virtual ~Listing() = default;
  // The next entry, nothing at the end, or the error of fetching it.
  virtual OsResult<std::optional<DirEntry>> next() = 0;
};

// A local calendar date.
struct LocalDate {
  int year = 1970;  // full year, such as 2024
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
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
  // with the system's invalid-argument error when it is empty, "." or "..",
  // or holds a path separator or NUL, so that joined to a folder it would
  // name something else.
  virtual OsResult<void> check_entry_name(std::string_view name) = 0;

  // Renames `from` to `to` on the same volume; fails with EEXIST when
  // anything, even a dangling link, stands at `to`. Never replaces.
  virtual OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) = 0;

  // The longest name, in bytes, that an entry directly in `folder` may have;
  // nothing when the system cannot say.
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

  // Empties the user's trash (every trash this user has) and returns the
  // bytes it held just before. Failures to remove single entries are passed
  // over; only a failure to measure anything at all is an error.
  virtual OsResult<std::uint64_t> empty_trash() = 0;
};

// The operating system's implementation, shared by the whole process.
Platform& system_platform();

}  // namespace tidex_lib::platform
