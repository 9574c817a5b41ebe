#include "platform/windows/windows_platform.hpp"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "platform/windows/windows_errors.hpp"
#include "platform/windows/windows_paths.hpp"
#include "platform/windows/windows_recycle_bin.hpp"
#include "platform/windows/windows_text.hpp"
#include "platform/windows/windows_time.hpp"
#include "platform/windows/windows_watch.hpp"

namespace tidex_lib::platform {
namespace {

std::unexpected<OsError> error(DWORD code) {
  return std::unexpected(OsError(static_cast<int>(code)));
}

std::unexpected<OsError> last_error() {
  return error(GetLastError());
}

OsResult<void> succeeded_or_last_error(BOOL succeeded) {
  if (!succeeded) {
    return last_error();
  }
  return {};
}

// The entry at `path` opened for reading its information, links followed;
// backup semantics allow opening a folder.
HANDLE open_for_information(const std::filesystem::path& path) {
  return CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The information of the entry at `path`, links followed.
OsResult<BY_HANDLE_FILE_INFORMATION> information(const std::filesystem::path& path) {
  const HANDLE file = open_for_information(path);
  if (file == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL read = GetFileInformationByHandle(file, &info);
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!read) {
    return error(code);
  }
  return info;
}

// A folder held open by its handle.
class WindowsFolder final : public FolderHandle {
 public:
  WindowsFolder(std::filesystem::path path, FolderIdentity identity, HANDLE handle)
      : FolderHandle(std::move(path), identity), handle_(handle) {}
  ~WindowsFolder() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

FolderIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

std::unexpected<OsError> refused(ErrorKind kind) {
  const DWORD code = kind == ErrorKind::kTargetIsLink        ? ERROR_CANT_RESOLVE_FILENAME
                     : kind == ErrorKind::kTargetOtherVolume ? ERROR_NOT_SAME_DEVICE
                                                             : ERROR_DIRECTORY;
  return std::unexpected(OsError(static_cast<int>(code), kind));
}

// Opens the folder at `path` with backup semantics; `flags` adds to them,
// `share` is the sharing allowed to others. The handle and what it holds.
OsResult<std::pair<HANDLE, BY_HANDLE_FILE_INFORMATION>> open_directory(
    const std::filesystem::path& path, DWORD flags, DWORD share) {
  const HANDLE handle =
      CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return error(code);
  }
  return std::pair{handle, info};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True when `path`, links followed, leads to the folder `folder` holds.
bool still_leads_to(const FolderHandle& folder) {
  auto opened = open_directory(folder.path(), 0, kShareAll);
  if (!opened) {
    return false;
  }
  CloseHandle(opened->first);
  return identity_of(opened->second) == folder.identity();
}

FileTimeTicks ticks_of(const FILETIME& ft) {
  return (static_cast<FileTimeTicks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The kind that a listing's attributes tell without another read: a reparse
// point (a symbolic link or junction) is left to a read with links followed.
std::optional<EntryKind> listed_kind(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EntryKind::kFolder;
  }
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return EntryKind::kOther;
  }
  return EntryKind::kFile;
}

bool is_dot_or_dot_dot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

class FindListing : public Listing {
 public:
  // `find` is the search handle with its first result in `first`; an
  // invalid handle is a folder without entries.
  FindListing(HANDLE find, const WIN32_FIND_DATAW& first) : find_(find), data_(first) {
    pending_ = find_ != INVALID_HANDLE_VALUE;
  }
  FindListing(const FindListing&) = delete;
  FindListing& operator=(const FindListing&) = delete;
  ~FindListing() override {
    if (find_ != INVALID_HANDLE_VALUE) {
      FindClose(find_);
    }
  }

  OsResult<std::optional<DirEntry>> next() override {
    while (true) {
      if (!pending_) {
        if (find_ == INVALID_HANDLE_VALUE || done_) {
          return std::optional<DirEntry>();
        }
        if (!FindNextFileW(find_, &data_)) {
          const DWORD code = GetLastError();
          if (code == ERROR_NO_MORE_FILES) {
            done_ = true;
            return std::optional<DirEntry>();
          }
          return error(code);
        }
      }
      pending_ = false;
      if (is_dot_or_dot_dot(data_.cFileName)) {
        continue;
      }
      return std::optional<DirEntry>(
          DirEntry{NativeName(data_.cFileName), listed_kind(data_.dwFileAttributes)});
    }
  }

 private:
  HANDLE find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = false;
  bool done_ = false;
};

}  // namespace

std::optional<std::filesystem::path> known_desktop_folder() {
  PWSTR found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &found);
  std::optional<std::filesystem::path> desktop;
  if (SUCCEEDED(result) && found != nullptr) {
    desktop = std::filesystem::path(std::wstring(found));
  }
  // The buffer is freed whether or not the lookup succeeded.
  CoTaskMemFree(found);
  return desktop;
}

WindowsPlatform::WindowsPlatform() : lookup_desktop_(known_desktop_folder) {}

WindowsPlatform::WindowsPlatform(DesktopLookup lookup_desktop)
    : lookup_desktop_(std::move(lookup_desktop)) {}

std::optional<std::filesystem::path> WindowsPlatform::desktop_path() {
  std::optional<std::filesystem::path> desktop = lookup_desktop_();
  if (!desktop) {
    return std::nullopt;
  }
  // What does not exist, or is no folder, is no Desktop; a folder that
  // cannot be read is still one (its listing then tells why).
  auto read = attributes(*desktop);
  const bool missing = !read && read.error().kind == ErrorKind::kNotFound;
  if (missing || (read && read->kind != EntryKind::kFolder)) {
    return std::nullopt;
  }
  return desktop;
}

OsResult<std::unique_ptr<Listing>> WindowsPlatform::list(const std::filesystem::path& folder) {
  std::wstring pattern = system_path(folder);
  if (!pattern.ends_with(L'\\')) {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW first{};
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Nothing matched at all: a folder without even "." and "..", such as
    // a drive's root. Anything else that is not a folder is an error.
    const DWORD attributes = GetFileAttributesW(system_path(folder).c_str());
    if (code != ERROR_FILE_NOT_FOUND || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return error(code);
    }
  }
  return std::make_unique<FindListing>(find, first);
}

OsResult<Attributes> WindowsPlatform::attributes(const std::filesystem::path& path) {
  auto info = information(path);
  if (!info) {
    return std::unexpected(info.error());
  }
  EntryKind kind = EntryKind::kFile;
  if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    kind = EntryKind::kFolder;
  } else if ((info->dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    kind = EntryKind::kOther;
  }
  return Attributes{kind, time_from_file_time(ticks_of(info->ftLastWriteTime))};
}

bool WindowsPlatform::entry_exists(const std::filesystem::path& path) {
  // Reads the entry itself, not a link's target. An entry that cannot be
  // read for another reason than being absent still stands there.
  if (GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  return !is_not_found(GetLastError());
}

OsResult<bool> WindowsPlatform::same_file(const std::filesystem::path& a,
                                          const std::filesystem::path& b) {
  auto first = information(a);
  if (!first) {
    return std::unexpected(first.error());
  }
  auto second = information(b);
  if (!second) {
    return std::unexpected(second.error());
  }
  return first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
         first->nFileIndexHigh == second->nFileIndexHigh &&
         first->nFileIndexLow == second->nFileIndexLow;
}

OsResult<void> WindowsPlatform::check_entry_name(NativeNameView name) {
  constexpr std::wstring_view kNotInNames(L"\\/:\0", 4);
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(kNotInNames) != std::wstring_view::npos) {
    return error(ERROR_INVALID_NAME);
  }
  return {};
}

OsResult<void> WindowsPlatform::rename_no_replace(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails with
  // ERROR_ALREADY_EXISTS; without MOVEFILE_COPY_ALLOWED nothing is copied
  // to another volume.
  return succeeded_or_last_error(
      MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0));
}

OsResult<std::unique_ptr<FolderHandle>> WindowsPlatform::open_folder(
    const std::filesystem::path& path) {
  auto opened = open_directory(path, 0, kShareAll);
  if (!opened) {
    return std::unexpected(opened.error());
  }
  const auto [handle, info] = *opened;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return error(ERROR_PATH_NOT_FOUND);
  }
  return std::make_unique<WindowsFolder>(path, identity_of(info), handle);
}

OsResult<std::unique_ptr<FolderHandle>> WindowsPlatform::open_target_folder(
    const FolderHandle& parent, NativeNameView name, bool create) {
  if (auto checked = check_entry_name(name); !checked) {
    return std::unexpected(checked.error());
  }
  const std::filesystem::path path = parent.path() / NativeName(name);
  // The entry at the name itself: a junction or symbolic link is opened,
  // not followed. Others may read and write it, not rename or delete it.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  auto opened = open_directory(path, FILE_FLAG_OPEN_REPARSE_POINT, kShare);
  if (!opened && create && is_not_found(static_cast<DWORD>(opened.error().code))) {
    if (!CreateDirectoryW(system_path(path).c_str(), nullptr) &&
        !is_already_exists(GetLastError())) {
      return last_error();
    }
    opened = open_directory(path, FILE_FLAG_OPEN_REPARSE_POINT, kShare);
  }
  if (!opened) {
    return std::unexpected(opened.error());
  }
  const auto [handle, info] = *opened;
  // The name's own attributes as well: where the open followed a link in
  // spite of the flag (wine does, for the host's symbolic links), they
  // still tell that a reparse point stands there.
  const DWORD named = GetFileAttributesW(system_path(path).c_str());
  std::optional<ErrorKind> refusal;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    refusal = ErrorKind::kTargetIsLink;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    refusal = ErrorKind::kTargetNotFolder;
  } else if (info.dwVolumeSerialNumber != parent.identity().device) {
    refusal = ErrorKind::kTargetOtherVolume;
  } else if (!still_leads_to(parent)) {
    // The parent's path leads elsewhere now: the name was looked up there.
    refusal = ErrorKind::kTargetIsLink;
  }
  if (refusal) {
    CloseHandle(handle);
    return refused(*refusal);
  }
  return std::make_unique<WindowsFolder>(path, identity_of(info), handle);
}

OsResult<void> WindowsPlatform::rename_at(const FolderHandle& from_folder, NativeNameView from,
                                          const FolderHandle& to_folder, NativeNameView to) {
  if (auto checked = check_entry_name(from); !checked) {
    return checked;
  }
  if (auto checked = check_entry_name(to); !checked) {
    return checked;
  }
  // The system offers no rename relative to two folder handles that this
  // build can rely on (FileRenameInfo's RootDirectory is not honoured
  // everywhere), so both paths are checked again right before the move.
  if (!still_leads_to(from_folder) || !still_leads_to(to_folder)) {
    return refused(ErrorKind::kTargetIsLink);
  }
  return rename_no_replace(from_folder.path() / NativeName(from),
                           to_folder.path() / NativeName(to));
}

std::optional<std::size_t> WindowsPlatform::name_limit(const std::filesystem::path& folder) {
  const std::wstring target = system_path(folder);
  std::wstring root(target.size() + 2, L'\0');
  if (!GetVolumePathNameW(target.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return std::nullopt;
  }
  DWORD longest = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) ||
      longest == 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(longest);
}

OsResult<void> WindowsPlatform::create_folder(const std::filesystem::path& path) {
  return succeeded_or_last_error(CreateDirectoryW(system_path(path).c_str(), nullptr));
}

OsResult<void> WindowsPlatform::create_folders(const std::filesystem::path& path) {
  const std::wstring target = system_path(path);
  if (CreateDirectoryW(target.c_str(), nullptr)) {
    return {};
  }
  const DWORD code = GetLastError();
  if (is_already_exists(code)) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {};
    }
    return error(code);
  }
  const std::filesystem::path parent = path.parent_path();
  if (code != ERROR_PATH_NOT_FOUND || parent.empty() || parent == path) {
    return error(code);
  }
  if (auto made = create_folders(parent); !made) {
    return made;
  }
  return create_folder(path);
}

OsResult<void> WindowsPlatform::remove_file(const std::filesystem::path& path) {
  const std::wstring target = system_path(path);
  if (DeleteFileW(target.c_str())) {
    return {};
  }
  const DWORD code = GetLastError();
  // A read-only file refuses deletion: clear the mark and delete it; when
  // that fails as well, the mark is put back.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (code != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return error(code);
  }
  const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (!SetFileAttributesW(target.c_str(), writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable)) {
    return error(code);
  }
  if (DeleteFileW(target.c_str())) {
    return {};
  }
  const DWORD retry_code = GetLastError();
  SetFileAttributesW(target.c_str(), attributes);
  return error(retry_code);
}

OsResult<void> WindowsPlatform::remove_folder(const std::filesystem::path& path) {
  // A folder link or junction is removed as a link; its target stays.
  return succeeded_or_last_error(RemoveDirectoryW(system_path(path).c_str()));
}

Clock::time_point WindowsPlatform::now() {
  return windows_now();
}

LocalDate WindowsPlatform::local_date(Clock::time_point when) {
  return windows_local_date(when);
}

Clock::time_point WindowsPlatform::start_of_local_day(Clock::time_point when) {
  return windows_start_of_local_day(when);
}

void WindowsPlatform::wait(std::chrono::microseconds duration) {
  std::this_thread::sleep_for(duration);
}

// The system's helper program empties the recycle bin in one go: it cannot
// stop part-way, and tells nothing until it ends.
OsResult<EmptiedTrash> WindowsPlatform::empty_trash(RunContext& /*run*/) {
  auto output = run_recycle_bin_script();
  if (!output) {
    const ProcessFailure& failure = output.error();
    const int code = static_cast<int>(failure.code);
    return std::unexpected(failure.program_not_found ? OsError(code, ErrorKind::kProgramNotFound)
                                                     : OsError(code));
  }
  return EmptiedTrash{std::nullopt, std::move(*output)};
}

OsResult<TrashSize> WindowsPlatform::measure_trash() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  // A null root: the recycle bins of all drives together.
  const HRESULT result = SHQueryRecycleBinW(nullptr, &info);
  if (FAILED(result)) {
    return error(HRESULT_CODE(result));
  }
  return TrashSize{static_cast<std::uint64_t>(info.i64NumItems < 0 ? 0 : info.i64NumItems),
                   static_cast<std::uint64_t>(info.i64Size < 0 ? 0 : info.i64Size)};
}

namespace {

// A regular file open for reading; the handle closes with it.
class HandleFile : public ReadableFile {
 public:
  HandleFile(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;
  ~HandleFile() override { CloseHandle(file_); }

  std::uint64_t size() const override { return size_; }

  OsResult<std::size_t> read(std::span<std::byte> buffer) override {
    // One call reads at most 4 GiB - 1.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 0xFFFF'0000u));
    DWORD got = 0;
    if (!ReadFile(file_, buffer.data(), wanted, &got, nullptr)) {
      return last_error();
    }
    return static_cast<std::size_t>(got);
  }

 private:
  HANDLE file_;
  std::uint64_t size_;
};

}  // namespace

OsResult<std::unique_ptr<ReadableFile>> WindowsPlatform::open_for_reading(
    const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return error(ERROR_INVALID_PARAMETER);
  }
  return std::make_unique<HandleFile>(file, static_cast<std::uint64_t>(size.QuadPart));
}

OsResult<std::unique_ptr<FolderWatch>> WindowsPlatform::watch_folder(
    const std::filesystem::path& folder) {
  return open_directory_watch(folder);
}

Platform& system_platform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace tidex_lib::platform
