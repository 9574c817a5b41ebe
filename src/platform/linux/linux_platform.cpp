/*
 * Carries out the platform's file, folder, trash and clock operations with direct POSIX and Linux
 * calls. A failed call's errno becomes an OsError before another call can overwrite it. Folder
 * handles pair an open descriptor with the identity read from it, and open_target_folder and
 * rename_at work relative to those descriptors, so renaming a parent path in between does not
 * redirect them. The trash operations build their folder list from the home trash and the
 * mount-point supplier, then leave counting and removal to the linux_trash functions.
 */
#include "platform/linux/linux_platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/linux/linux_trash.hpp"
#include "platform/linux/xdg.hpp"

namespace tidex_lib::platform {
namespace {

// Reads errno, so nothing that may change it can run between the failed call and this one. Callers
// that must close or undo something first save errno themselves.
std::unexpected<OsError> last_error() {
  return std::unexpected(OsError{errno});
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode))
    return EntryKind::kFile;
  if (S_ISDIR(mode))
    return EntryKind::kFolder;
  return EntryKind::kOther;
}

// Takes ownership of an open directory stream and closes it on destruction. Copying is deleted
// because two owners would close the same stream twice.
class DirListing : public Listing {
 public:
  explicit DirListing(DIR* dir) : dir_(dir) {}
  DirListing(const DirListing&) = delete;
  DirListing& operator=(const DirListing&) = delete;
  ~DirListing() override { ::closedir(dir_); }

  OsResult<std::optional<DirEntry>> next() override {
    while (true) {
      // readdir returns null both at the end and on failure. Only an errno cleared beforehand
      // tells the two apart.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) {
          return last_error();
        }
        // An empty optional inside a successful result marks the end of the folder.
        return std::optional<DirEntry>();
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      // The entry's own type settles regular files and folders; links and
      // unknown types need a read with the link followed.
      std::optional<EntryKind> kind;
      switch (entry->d_type) {
        case DT_REG:
          kind = EntryKind::kFile;
          break;
        case DT_DIR:
          kind = EntryKind::kFolder;
          break;
        case DT_LNK:
        case DT_UNKNOWN:
          break;
        default:
          // Pipes, sockets and devices are settled here without a further read.
          kind = EntryKind::kOther;
      }
      // The dirent may be overwritten by the next readdir, so the name goes into the result now.
      return std::optional<DirEntry>(DirEntry{NativeName(name), kind});
    }
  }

 private:
  DIR* dir_;
};

// A folder opened with O_DIRECTORY; the descriptor is closed with it.
class LinuxFolder final : public FolderHandle {
 public:
  // Takes over `fd`: from here on the handle closes it, and callers of fd() only borrow it.
  LinuxFolder(std::filesystem::path path, FolderIdentity identity, int fd)
      : FolderHandle(std::move(path), identity), fd_(fd) {}
  ~LinuxFolder() override { ::close(fd_); }

  int fd() const { return fd_; }

 private:
  int fd_;
};

// The cast is unchecked, so the handle must come from open_folder or open_target_folder of this
// platform.
int fd_of(const FolderHandle& folder) {
  return static_cast<const LinuxFolder&>(folder).fd();
}

// Device and inode together identify a folder on the running system. The owner is added for the
// comparison in open_target_folder.
FolderIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint32_t>(st.st_uid)};
}

// Pairs the kind of refusal with a matching errno value. Kinds not named in the chain, such as
// kTargetOtherVolume, get EXDEV.
std::unexpected<OsError> refused(ErrorKind kind) {
  const int code = kind == ErrorKind::kTargetIsLink       ? ELOOP
                   : kind == ErrorKind::kTargetNotFolder  ? ENOTDIR
                   : kind == ErrorKind::kTargetOtherOwner ? EPERM
                                                          : EXDEV;
  return std::unexpected(OsError(code, kind));
}

// A null-terminated copy of a name for the system calls.
std::string c_name(NativeNameView name) {
  return std::string(name);
}

std::vector<std::filesystem::path> mounted_volumes() {
  // Files under /proc report no useful size, so the text is read until the stream ends. If the
  // file cannot be opened, the text is empty.
  std::ifstream in("/proc/self/mountinfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_mountinfo(text);
}

Clock::time_point from_time_t(std::time_t t) {
  return Clock::from_time_t(t);
}

// The year is needed besides the day of the year: 1 January has tm_yday 0 in each year.
bool same_date(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

std::tm local_tm(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

// Whether local time at `t` falls on a day at or after `day`.
bool on_or_after(std::time_t t, const std::tm& day) {
  const std::tm tm = local_tm(t);
  // The year decides first: 1 January 2025 (year 125, day 0) comes after 31 December 2024 (year
  // 124, day 365) although its day number is smaller.
  return tm.tm_year > day.tm_year || (tm.tm_year == day.tm_year && tm.tm_yday >= day.tm_yday);
}

}  // namespace

// Stores the function, not its result, so each trash operation reads the mounts afresh and sees
// volumes mounted since.
LinuxPlatform::LinuxPlatform() : mount_points_(mounted_volumes) {}

LinuxPlatform::LinuxPlatform(MountPoints mount_points) : mount_points_(std::move(mount_points)) {}

std::optional<std::filesystem::path> LinuxPlatform::desktop_path() {
  auto desktop = xdg_desktop_dir();
  if (!desktop) {
    return std::nullopt;
  }
  // A Desktop that does not exist, or is no folder, is no Desktop (as the
  // known-folder lookup of other systems verifies). A folder that cannot be
  // read is still one: its listing then tells why.
  struct stat st {};
  if (::stat(desktop->c_str(), &st) != 0) {
    // Only these errors mean that no folder stands there. Others, such as EACCES, fall through and
    // the path is still returned.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      return std::nullopt;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return desktop;
}

OsResult<std::unique_ptr<Listing>> LinuxPlatform::list(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return last_error();
  }
  // The listing now owns the stream and closes it.
  return std::make_unique<DirListing>(dir);
}

OsResult<Attributes> LinuxPlatform::attributes(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a link reports its target's kind and time, and a dangling link fails
  // with ENOENT.
  if (::stat(path.c_str(), &st) != 0) {
    return last_error();
  }
  // Seconds and nanoseconds are added before the conversion so the fraction survives as far as the
  // clock's resolution allows: 10 s and 500000000 ns give 10.5 s.
  const auto modified = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return Attributes{kind_of(st.st_mode), modified};
}

bool LinuxPlatform::entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a dangling link counts as existing. A failure of another
  // sort, such as a parent that may not be searched, also gives false.
  return ::lstat(path.c_str(), &st) == 0;
}

OsResult<bool> LinuxPlatform::same_file(const std::filesystem::path& a,
                                        const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  // When the first stat fails the second is not run, so errno belongs to the call that failed.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) {
    return last_error();
  }
  // Two hard links to one file compare equal, as do a link and its target.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OsResult<void> LinuxPlatform::check_entry_name(NativeNameView name) {
  // The explicit length 2 keeps the null byte in the search set; without it the literal would end
  // after the slash.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::unexpected(OsError{EINVAL});
  }
  return {};
}

OsResult<void> LinuxPlatform::rename_no_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
  // The kernel checks the target and renames in one step, so an entry that appears at `to` is not
  // overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  // These two errors can mean that the flag is unsupported. EINVAL also arises when a folder is
  // moved into itself; the plain rename below then reports it again.
  if (errno != EINVAL && errno != ENOSYS) {
    return last_error();
  }
  // The file system cannot rename without replacing. A non-folder moves by
  // link and unlink, which fails on a taken name; otherwise check first.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) {
    return last_error();
  }
  // Folders cannot be hard-linked, so they skip to the check and rename below.
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) != 0) {
        // The new link is taken back so the file keeps only its old name. errno is saved first
        // because that second unlink may change it.
        const int error = errno;
        ::unlink(to.c_str());
        return std::unexpected(OsError{error});
      }
      return {};
    }
    // Other link errors, for instance from a file system without hard links, go on to the check
    // and rename.
    if (errno == EEXIST) {
      return last_error();
    }
  }
  struct stat existing {};
  // lstat makes a dangling link at `to` count as a taken name.
  if (::lstat(to.c_str(), &existing) == 0) {
    return std::unexpected(OsError{EEXIST});
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return last_error();
  }
  return {};
}

OsResult<std::unique_ptr<FolderHandle>> LinuxPlatform::open_folder(
    const std::filesystem::path& path) {
  // Unlike open_target_folder, this follows a link at the end of the path.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return last_error();
  }
  // The identity is read from the descriptor, not the path, so it describes the very folder that
  // was opened.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(OsError{code});
  }
  return std::make_unique<LinuxFolder>(path, identity_of(st), fd);
}

// Opens the folder `name` directly inside `parent`, making it first if asked, and hands it out
// only when it has the parent's device and owner.
OsResult<std::unique_ptr<FolderHandle>> LinuxPlatform::open_target_folder(
    const FolderHandle& parent, NativeNameView name, bool create) {
  const int parent_fd = fd_of(parent);
  const std::string entry = c_name(name);
  // O_NOFOLLOW: a link at the name fails with ELOOP instead of being
  // followed; O_DIRECTORY: anything but a folder fails with ENOTDIR before
  // it is opened (a FIFO never blocks the open).
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parent_fd, entry.c_str(), kFlags);
  // Only a missing entry leads to creation. The mode 0777 is narrowed by the process's umask.
  if (fd < 0 && errno == ENOENT && create) {
    // Another process may create it meanwhile: what stands there is then
    // opened and judged as any other.
    if (::mkdirat(parent_fd, entry.c_str(), 0777) != 0 && errno != EEXIST) {
      return last_error();
    }
    fd = ::openat(parent_fd, entry.c_str(), kFlags);
  }
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      // Which of the two a link gives depends on what it points to: the
      // entry itself tells.
      struct stat st {};
      const bool link =
          ::fstatat(parent_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      return refused(link ? ErrorKind::kTargetIsLink : ErrorKind::kTargetNotFolder);
    }
    return last_error();
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(OsError{code});
  }
  const FolderIdentity identity = identity_of(st);
  // The first mismatch wins: a folder on another device with another owner is refused as
  // kTargetOtherVolume.
  std::optional<ErrorKind> refusal;
  if (!S_ISDIR(st.st_mode)) {
    refusal = ErrorKind::kTargetNotFolder;
  } else if (identity.device != parent.identity().device) {
    refusal = ErrorKind::kTargetOtherVolume;
  } else if (identity.owner != parent.identity().owner) {
    refusal = ErrorKind::kTargetOtherOwner;
  }
  if (refusal) {
    ::close(fd);
    return refused(*refusal);
  }
  return std::make_unique<LinuxFolder>(parent.path() / name, identity, fd);
}

OsResult<void> LinuxPlatform::rename_at(const FolderHandle& from_folder, NativeNameView from,
                                        const FolderHandle& to_folder, NativeNameView to) {
  // Both descriptors are borrowed, so the two handles must stay alive during the call.
  const int from_fd = fd_of(from_folder);
  const int to_fd = fd_of(to_folder);
  const std::string source = c_name(from);
  const std::string destination = c_name(to);
  if (::renameat2(from_fd, source.c_str(), to_fd, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return last_error();
  }
  // The file system cannot rename without replacing: as rename_no_replace,
  // relative to the same two folders.
  struct stat st {};
  if (::fstatat(from_fd, source.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return last_error();
  }
  if (!S_ISDIR(st.st_mode)) {
    // With flags 0 a symbolic link is linked as itself, so it moves as a link and its target is
    // untouched.
    if (::linkat(from_fd, source.c_str(), to_fd, destination.c_str(), 0) == 0) {
      if (::unlinkat(from_fd, source.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(to_fd, destination.c_str(), 0);
        return std::unexpected(OsError{error});
      }
      return {};
    }
    if (errno == EEXIST) {
      return last_error();
    }
  }
  // The call above succeeds on a dangling link too, so such a name is also reported as taken.
  struct stat existing {};
  if (::fstatat(to_fd, destination.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::unexpected(OsError{EEXIST});
  }
  if (::renameat(from_fd, source.c_str(), to_fd, destination.c_str()) != 0) {
    return last_error();
  }
  return {};
}

std::optional<std::size_t> LinuxPlatform::name_limit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for an error and for no fixed limit; both become nothing. A limit
  // counts bytes, not characters.
  if (limit <= 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(limit);
}

OsResult<void> LinuxPlatform::create_folder(const std::filesystem::path& path) {
  // Makes only the last part of the path: a missing parent fails with ENOENT, a taken name with
  // EEXIST.
  if (::mkdir(path.c_str(), 0777) != 0) {
    return last_error();
  }
  return {};
}

OsResult<void> LinuxPlatform::create_folders(const std::filesystem::path& path) {
  std::error_code error;
  // Missing parents are made as well, and a folder that already exists is no error. The error_code
  // overload reports system errors without throwing.
  std::filesystem::create_directories(path, error);
  if (error) {
    return std::unexpected(OsError{error.value()});
  }
  return {};
}

OsResult<void> LinuxPlatform::remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) {
    return last_error();
  }
  return {};
}

OsResult<void> LinuxPlatform::remove_folder(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return last_error();
  }
  // rmdir refuses links, so a link to a folder is unlinked and its target stays. A real folder
  // goes only when it is empty.
  const int result = S_ISLNK(st.st_mode) ? ::unlink(path.c_str()) : ::rmdir(path.c_str());
  if (result != 0) {
    return last_error();
  }
  return {};
}

Clock::time_point LinuxPlatform::now() {
  return Clock::now();
}

LocalDate LinuxPlatform::local_date(Clock::time_point when) {
  const std::tm tm = local_tm(Clock::to_time_t(when));
  // tm counts years from 1900 and months from 0: tm_year 125 and tm_mon 0 become 2025 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Clock::time_point LinuxPlatform::start_of_local_day(Clock::time_point when) {
  const std::tm day = local_tm(Clock::to_time_t(when));
  std::tm midnight = day;
  midnight.tm_hour = 0;
  midnight.tm_min = 0;
  midnight.tm_sec = 0;
  // -1 lets mktime work out whether summer time holds at midnight, which can differ from `when` on
  // the day of a change.
  midnight.tm_isdst = -1;
  const std::time_t guess = ::mktime(&midnight);
  // mktime shifts a time that does not exist instead of failing, so the result is converted back
  // and compared.
  const std::tm at_guess = local_tm(guess);
  if (same_date(at_guess, day) && at_guess.tm_hour == 0 && at_guess.tm_min == 0 &&
      at_guess.tm_sec == 0) {
    return from_time_t(guess);
  }
  // Midnight does not exist on this day (a clock change at 00:00): the day
  // begins at its first instant, found by bisection around the guess.
  std::time_t low = guess - 4 * 3600;
  // The search keeps `high` at or after the day's start and moves `low` only to instants before
  // it. The window of 28800 seconds shrinks to one in at most 15 halvings.
  std::time_t high = guess + 4 * 3600;
  while (high - low > 1) {
    const std::time_t mid = low + (high - low) / 2;
    if (on_or_after(mid, day)) {
      high = mid;
    } else {
      low = mid;
    }
  }
  // If clocks jump from 00:00 to 01:00, `low` ends on 23:59:59 and `high` on 01:00:00, which is
  // returned. `low` is returned only if the window's start already lay in the day.
  return from_time_t(on_or_after(low, day) ? low : high);
}

void LinuxPlatform::wait(std::chrono::microseconds duration) {
  std::this_thread::sleep_for(duration);
}

OsResult<EmptiedTrash> LinuxPlatform::empty_trash(RunContext& run) {
  const std::vector<std::filesystem::path> trashes =
      trash_folders(xdg_home_trash(), mount_points_());
  // Entries are counted before anything is removed because the tracker needs its total up front.
  // Both loops use the same list of folders.
  std::uint64_t entries = 0;
  for (const std::filesystem::path& trash : trashes) {
    entries += trashed_entries(trash);
  }
  RunTracker tracker(run, entries);
  std::uint64_t total = 0;
  std::vector<std::filesystem::path> removed;
  std::optional<int> error;
  // Every trash is emptied as far as it goes, even after one that failed.
  for (const std::filesystem::path& trash : trashes) {
    EmptiedTrashFolder emptied = empty_trash_folder(trash, &tracker);
    total += emptied.bytes;
    removed.insert(removed.end(), std::make_move_iterator(emptied.removed.begin()),
                   std::make_move_iterator(emptied.removed.end()));
    // The first error is kept; later ones do not replace it.
    if (emptied.error && !error) {
      error = emptied.error;
    }
    if (tracker.stopped()) {
      break;
    }
  }
  tracker.finish();
  // An error is returned instead of the totals. A run stopped without one still succeeds, with the
  // bytes and paths gathered so far.
  if (error) {
    return std::unexpected(OsError{*error});
  }
  return EmptiedTrash{total, {}, std::move(removed)};
}

OsResult<TrashSize> LinuxPlatform::measure_trash() {
  TrashSize size;
  for (const std::filesystem::path& trash : trash_folders(xdg_home_trash(), mount_points_())) {
    // Items are the top entries of files/, while bytes cover everything below: a trashed folder of
    // 100 files adds one item and the sizes of all 100. A trash that cannot be opened adds zero.
    size.items += trashed_entries(trash);
    size.bytes += trashed_bytes(trash);
  }
  return size;
}

namespace {

// A regular file open for reading; the descriptor closes with it.
class FdFile : public ReadableFile {
 public:
  FdFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;
  ~FdFile() override { ::close(fd_); }

  // The size is the one seen at opening and does not follow later changes to the file.
  std::uint64_t size() const override { return size_; }

  // May fill less than the buffer; for a non-empty buffer, 0 means the end of the file. A read
  // interrupted by a signal is repeated.
  OsResult<std::size_t> read(std::span<std::byte> buffer) override {
    while (true) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        return last_error();
      }
    }
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

OsResult<std::unique_ptr<ReadableFile>> LinuxPlatform::open_for_reading(
    const std::filesystem::path& path) {
  // O_NONBLOCK: a pipe put in the file's place opens without waiting for a
  // writer, and is refused below. It does not change reads of a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return last_error();
  }
  struct stat st {};
  const bool read_status = ::fstat(fd, &st) == 0;
  if (!read_status || !S_ISREG(st.st_mode)) {
    // A status that was read but shows no regular file has no errno of its own, so EINVAL stands
    // in. The value is fixed before close can change errno.
    const int error = read_status ? EINVAL : errno;
    ::close(fd);
    return std::unexpected(OsError{error});
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<FdFile>(fd, static_cast<std::uint64_t>(st.st_size));
}

Platform& system_platform() {
  // Built on the first call, once even with several threads, and shared by later calls. Callers
  // get a reference and must not delete it.
  static LinuxPlatform platform;
  return platform;
}

}  // namespace tidex_lib::platform
