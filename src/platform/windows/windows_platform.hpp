#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/platform.hpp"

namespace tidex_lib::platform {

// The Windows implementation: the Desktop known folder, wide-character file
// calls on "\\?\" paths, no-replace renames, local time by the Windows
// time-zone rules, and the recycle bin through PowerShell. Error codes are
// the system's (GetLastError); windows_errors.hpp gives their kinds and
// messages. Names in listings are the UTF-16 names exactly as stored.
class WindowsPlatform : public Platform {
 public:
  // Gives the folder that the system names as the Desktop, or nothing when
  // it names none; `desktop_path` then checks that it is a folder.
  using DesktopLookup = std::function<std::optional<std::filesystem::path>()>;

  // The Desktop known folder (`known_desktop_folder`).
  WindowsPlatform();
  explicit WindowsPlatform(DesktopLookup lookup_desktop);

  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<Listing>> list(const std::filesystem::path& folder) override;
  OsResult<Attributes> attributes(const std::filesystem::path& path) override;
  bool entry_exists(const std::filesystem::path& path) override;
  // One volume serial number and one file index.
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  // Also refuses ":", which would name a stream of another entry; the error
  // is ERROR_INVALID_NAME.
  OsResult<void> check_entry_name(NativeNameView name) override;
  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override;
  // Handles of folders opened with backup semantics. A target is opened
  // with FILE_FLAG_OPEN_REPARSE_POINT, so that a junction or symbolic link
  // at its name is seen as itself (FILE_ATTRIBUTE_REPARSE_POINT) and
  // refused, and without FILE_SHARE_DELETE, so that it cannot be renamed
  // or replaced while it is held.
  OsResult<std::unique_ptr<FolderHandle>> open_folder(const std::filesystem::path& path) override;
  OsResult<std::unique_ptr<FolderHandle>> open_target_folder(const FolderHandle& parent,
                                                             NativeNameView name,
                                                             bool create) override;
  // MoveFileExW without MOVEFILE_REPLACE_EXISTING on the two folders' paths,
  // right after checking that each path still leads to the folder its
  // handle holds (the same volume and file index); a path that leads
  // elsewhere now fails as a link at a target does.
  OsResult<void> rename_at(const FolderHandle& from_folder, NativeNameView from,
                           const FolderHandle& to_folder, NativeNameView to) override;
  // The volume's longest name in UTF-16 units.
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  OsResult<void> create_folder(const std::filesystem::path& path) override;
  OsResult<void> create_folders(const std::filesystem::path& path) override;
  // A read-only file is deleted as well.
  OsResult<void> remove_file(const std::filesystem::path& path) override;
  OsResult<void> remove_folder(const std::filesystem::path& path) override;
  Clock::time_point now() override;
  LocalDate local_date(Clock::time_point when) override;
  Clock::time_point start_of_local_day(Clock::time_point when) override;
  void wait(std::chrono::microseconds duration) override;
  // Runs the recycle-bin script (windows_recycle_bin.hpp) and gives what it
  // printed, unread. When PowerShell cannot be started: the error of
  // CreateProcessW, of kind kProgramNotFound when no such program is found.
  OsResult<EmptiedTrash> empty_trash(RunContext& run) override;
  // SHQueryRecycleBinW over every drive.
  OsResult<TrashSize> measure_trash() override;
  // Shares reading, writing and deletion with other programs, as Explorer
  // does when it copies.
  OsResult<std::unique_ptr<ReadableFile>> open_for_reading(
      const std::filesystem::path& path) override;
  // Through ReadDirectoryChangesW (windows_watch.hpp).
  OsResult<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder) override;

 private:
  DesktopLookup lookup_desktop_;
};

// The Desktop known folder: SHGetKnownFolderPath(FOLDERID_Desktop), looked
// up afresh at every call, the buffer freed; nothing when the lookup fails.
std::optional<std::filesystem::path> known_desktop_folder();

}  // namespace tidex_lib::platform
