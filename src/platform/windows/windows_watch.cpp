// Folder watches through ReadDirectoryChangesW. One overlapped read is always
// pending on the folder's handle, so the system queues what happens between
// two calls of next(); an event per read tells when records are there, and
// a third event lets another thread (or a console control handler) end a
// wait. Nothing is polled except the names a writer may still hold open.
#include "platform/windows/windows_watch.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/windows/windows_paths.hpp"

namespace tidex_lib::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// What the folder's read asks for: names made, renamed and removed, and
// writes (size, last write time).
constexpr DWORD kFolderFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
// What the parent's read asks for: folders renamed and removed.
constexpr DWORD kParentFilter = FILE_NOTIFY_CHANGE_DIR_NAME;

// The parent's read only waits for the folder's own name.
constexpr std::size_t kParentBufferBytes = 16 * 1024;

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A file's identity: its volume's serial number and its index there.
struct Identity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The identity of the folder that `path` names now; nothing when it names
// none (or one being deleted).
std::optional<Identity> identity_at(const std::filesystem::path& path) {
  const Handle folder(CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) {
    return std::nullopt;
  }
  return identity_of(folder.get());
}

Handle open_folder_for_reading_changes(const std::filesystem::path& folder) {
  return Handle(CreateFileW(system_path(folder).c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                            nullptr));
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// One overlapped ReadDirectoryChangesW after another on one folder's handle.
// Not movable: the system writes into the buffer and the OVERLAPPED while a
// read is pending.
class ChangeReader {
 public:
  // Opens `folder` and starts the first read. Fails with the system's error.
  static OsResult<std::unique_ptr<ChangeReader>> open(const std::filesystem::path& folder,
                                                      DWORD filter, std::size_t buffer_bytes) {
    Handle handle = open_folder_for_reading_changes(folder);
    if (!handle.valid()) {
      return std::unexpected(OsError(static_cast<int>(GetLastError())));
    }
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) {
      return std::unexpected(OsError(static_cast<int>(GetLastError())));
    }
    auto reader = std::unique_ptr<ChangeReader>(
        new ChangeReader(std::move(handle), std::move(event), filter, buffer_bytes));
    if (auto started = reader->start(); !started) {
      return std::unexpected(started.error());
    }
    return reader;
  }

  ChangeReader(const ChangeReader&) = delete;
  ChangeReader& operator=(const ChangeReader&) = delete;
  ~ChangeReader() {
    if (pending_) {
      CancelIoEx(folder_.get(), &overlapped_);
      DWORD bytes = 0;
      GetOverlappedResult(folder_.get(), &overlapped_, &bytes, TRUE);
    }
  }

  HANDLE folder() const { return folder_.get(); }
  // Signalled when the read in progress has ended.
  HANDLE event() const { return event_.get(); }
  bool signalled() const {
    return pending_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
  }

  // The read that ended: the error code (0 for none) and the bytes written.
  struct Completion {
    DWORD error = 0;
    DWORD bytes = 0;
  };
  Completion finish() {
    Completion done;
    if (!GetOverlappedResult(folder_.get(), &overlapped_, &done.bytes, FALSE)) {
      done.error = GetLastError();
    }
    pending_ = false;
    return done;
  }

  // Calls `take(action, name)` for each record of a read of `bytes` bytes.
  template <class Take>
  void each_record(DWORD bytes, Take&& take) const {
    const auto* base = reinterpret_cast<const std::byte*>(buffer_.data());
    std::size_t at = 0;
    while (at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
      const std::size_t name_bytes = record->FileNameLength;
      const std::size_t name_at = at + offsetof(FILE_NOTIFY_INFORMATION, FileName);
      if (name_at + name_bytes > bytes) {
        return;
      }
      take(record->Action, std::wstring_view(record->FileName, name_bytes / sizeof(WCHAR)));
      if (record->NextEntryOffset == 0) {
        return;
      }
      at += record->NextEntryOffset;
    }
  }

  // Starts the next read. Fails with the system's error.
  OsResult<void> start() {
    ResetEvent(event_.get());
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (!ReadDirectoryChangesW(folder_.get(), buffer_.data(),
                               static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), FALSE, filter_,
                               nullptr, &overlapped_, nullptr)) {
      return std::unexpected(OsError(static_cast<int>(GetLastError())));
    }
    pending_ = true;
    return {};
  }

 private:
  ChangeReader(Handle folder, Handle event, DWORD filter, std::size_t buffer_bytes)
      : folder_(std::move(folder)),
        event_(std::move(event)),
        filter_(filter),
        buffer_(buffer_bytes / sizeof(DWORD)) {}

  Handle folder_;
  Handle event_;
  DWORD filter_;
  // DWORD-aligned, as the records are.
  std::vector<DWORD> buffer_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

class DirectoryChangesWatch : public FolderWatch {
 public:
  DirectoryChangesWatch(std::filesystem::path folder, Identity identity,
                        std::unique_ptr<ChangeReader> changes, std::unique_ptr<ChangeReader> parent,
                        Handle wake)
      : folder_(std::move(folder)),
        name_in_parent_(folder_.filename().native()),
        identity_(identity),
        changes_(std::move(changes)),
        parent_(std::move(parent)),
        wake_(std::move(wake)) {}

  OsResult<std::vector<WatchEvent>> next(
      std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<WatchEvent> events;
    if (gone_) {
      return events;
    }
    std::optional<SteadyClock::time_point> deadline;
    if (timeout) {
      deadline = SteadyClock::now() + std::max(*timeout, std::chrono::milliseconds(0));
    }
    while (true) {
      const SteadyClock::time_point now = SteadyClock::now();
      std::optional<SteadyClock::time_point> until = deadline;
      if (!unsettled_.empty() && (!until || next_probe_ < *until)) {
        until = next_probe_;
      }
      DWORD wait_ms = INFINITE;
      if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
        wait_ms = static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
      }
      std::array<HANDLE, 3> handles{wake_.get(), changes_->event(), nullptr};
      DWORD count = 2;
      if (parent_) {
        handles[count++] = parent_->event();
      }
      if (WaitForMultipleObjects(count, handles.data(), FALSE, wait_ms) == WAIT_FAILED) {
        return std::unexpected(OsError(static_cast<int>(GetLastError())));
      }
      const bool woken = WaitForSingleObject(wake_.get(), 0) == WAIT_OBJECT_0;
      if (woken) {
        ResetEvent(wake_.get());  // the records already there are read as well
      }
      std::vector<NativeName> touched;
      if (changes_->signalled()) {
        if (auto read = read_changes(events, touched); !read) {
          return std::unexpected(read.error());
        }
      }
      if (!gone_ && parent_ && parent_->signalled()) {
        read_parent(events);
      }
      if (gone_) {
        return events;
      }
      // A name just made or written is looked at at once: most writers have
      // closed it by the time its record is read.
      for (const NativeName& name : touched) {
        probe(name, events);
      }
      if (!unsettled_.empty() && SteadyClock::now() >= next_probe_) {
        probe_all(events);
      }
      if (!events.empty() || woken || (deadline && SteadyClock::now() >= *deadline)) {
        return events;
      }
    }
  }

  void wake() override { SetEvent(wake_.get()); }

 private:
  // True while `folder_` still names the folder opened at the start and
  // that folder is not being deleted (a deleted folder stays, pending,
  // until this watch's handle closes; its read then ends with an access
  // error).
  bool still_there() const {
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(changes_->folder(), FileStandardInfo, &standard,
                                     sizeof standard) &&
        standard.DeletePending) {
      return false;
    }
    return identity_at(folder_) == identity_;
  }

  void end(std::vector<WatchEvent>& events) {
    gone_ = true;
    events.push_back({WatchEventKind::kFolderGone, {}, false});
  }

  OsResult<void> read_changes(std::vector<WatchEvent>& events, std::vector<NativeName>& touched) {
    const ChangeReader::Completion done = changes_->finish();
    if (done.error != 0 && done.error != ERROR_NOTIFY_ENUM_DIR) {
      if (!still_there()) {
        end(events);
        return {};
      }
      return std::unexpected(OsError(static_cast<int>(done.error)));
    }
    if (done.error == ERROR_NOTIFY_ENUM_DIR || done.bytes == 0) {
      if (!still_there()) {
        end(events);
        return {};
      }
      events.push_back({WatchEventKind::kOverflow, {}, false});
    } else {
      changes_->each_record(done.bytes, [&](DWORD action, std::wstring_view name) {
        take(action, name, events, touched);
      });
    }
    if (auto started = changes_->start(); !started) {
      if (!still_there()) {
        end(events);
        return {};
      }
      return std::unexpected(started.error());
    }
    return {};
  }

  // The parent tells when the folder's own name was renamed, removed or
  // taken by another entry; the folder's identity at its path says whether
  // it is still the one watched.
  void read_parent(std::vector<WatchEvent>& events) {
    const ChangeReader::Completion done = parent_->finish();
    bool look = done.error != 0 || done.bytes == 0;
    if (!look) {
      parent_->each_record(done.bytes, [&](DWORD /*action*/, std::wstring_view name) {
        look = look || same_name(name, name_in_parent_);
      });
    }
    if (look && !still_there()) {
      end(events);
      return;
    }
    if (!parent_->start()) {
      parent_.reset();  // the folder's own read still tells of its deletion
    }
  }

  void take(DWORD action, std::wstring_view name_view, std::vector<WatchEvent>& events,
            std::vector<NativeName>& touched) {
    if (name_view.empty()) {
      return;
    }
    WatchEvent out;
    out.name.assign(name_view);
    switch (action) {
      case FILE_ACTION_ADDED:
        out.kind = WatchEventKind::kCreated;
        out.is_folder = is_folder(out.name);
        if (!out.is_folder) {
          unsettled_.insert(out.name);
          touched.push_back(out.name);
        }
        break;
      case FILE_ACTION_RENAMED_NEW_NAME:
        out.kind = WatchEventKind::kMovedIn;
        out.is_folder = is_folder(out.name);
        unsettled_.erase(out.name);
        break;
      case FILE_ACTION_MODIFIED:
        out.kind = WatchEventKind::kModified;
        if (unsettled_.insert(out.name).second) {
          touched.push_back(out.name);
        }
        // A writer's many writes between two reads reach the caller as one.
        if (!events.empty() && events.back().kind == WatchEventKind::kModified &&
            events.back().name == out.name) {
          return;
        }
        break;
      case FILE_ACTION_REMOVED:
      case FILE_ACTION_RENAMED_OLD_NAME:
        out.kind = WatchEventKind::kRemoved;
        unsettled_.erase(out.name);
        break;
      default:
        return;
    }
    events.push_back(std::move(out));
  }

  bool is_folder(const NativeName& name) const {
    const DWORD attributes = GetFileAttributesW(system_path(folder_ / name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // Looks whether a writer still holds `name` open: opening it to read
  // while sharing only reads (and deletes, so that a rename or removal by
  // someone else is never refused meanwhile) fails then with a sharing
  // violation. The handle is closed at once.
  void probe(const NativeName& name, std::vector<WatchEvent>& events) {
    const auto found = unsettled_.find(name);
    if (found == unsettled_.end()) {
      return;
    }
    const Handle file(CreateFileW(system_path(folder_ / name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      unsettled_.erase(found);
      events.push_back({WatchEventKind::kWritten, name, false});
      return;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      return;  // still held: looked at again later
    }
    unsettled_.erase(found);
    // A file that may not be read is still complete once nobody holds it;
    // a folder (which cannot be opened this way) or a gone entry is not.
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(system_path(folder_ / name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        events.push_back({WatchEventKind::kWritten, name, false});
      }
    }
  }

  void probe_all(std::vector<WatchEvent>& events) {
    const std::vector<NativeName> names(unsettled_.begin(), unsettled_.end());
    for (const NativeName& name : names) {
      probe(name, events);
    }
    next_probe_ = SteadyClock::now() + kWriterProbeInterval;
  }

  std::filesystem::path folder_;
  NativeName name_in_parent_;
  Identity identity_;
  std::unique_ptr<ChangeReader> changes_;
  std::unique_ptr<ChangeReader> parent_;  // none when the parent cannot be watched
  Handle wake_;                           // manual reset: set until next() sees it
  // The names made or written and not yet seen without a writer.
  std::unordered_set<NativeName> unsettled_;
  SteadyClock::time_point next_probe_ = SteadyClock::now();
  bool gone_ = false;
};

}  // namespace

OsResult<std::unique_ptr<FolderWatch>> open_directory_watch(const std::filesystem::path& folder,
                                                            std::size_t buffer_bytes) {
  auto changes = ChangeReader::open(folder, kFolderFilter, buffer_bytes);
  if (!changes) {
    return std::unexpected(changes.error());
  }
  const std::optional<Identity> identity = identity_of((*changes)->folder());
  if (!identity) {
    return std::unexpected(OsError(static_cast<int>(GetLastError())));
  }
  std::unique_ptr<ChangeReader> parent;
  const std::filesystem::path parent_folder = folder.parent_path();
  if (!folder.filename().empty() && parent_folder != folder) {
    if (auto opened = ChangeReader::open(parent_folder, kParentFilter, kParentBufferBytes)) {
      parent = std::move(*opened);
    }
  }
  Handle wake(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!wake.valid()) {
    return std::unexpected(OsError(static_cast<int>(GetLastError())));
  }
  return std::make_unique<DirectoryChangesWatch>(folder, *identity, std::move(*changes),
                                                 std::move(parent), std::move(wake));
}

}  // namespace tidex_lib::platform
