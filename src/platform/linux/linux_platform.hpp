/*
 * Declares the Linux side of the platform interface. Operations that explain their failures return
 * OsResult, while listings, folder handles and open files come back as owned objects that release
 * their descriptor or stream when destroyed. A move by handle runs in order: open_folder for the
 * parent, open_target_folder for a folder inside it, then rename_at with both handles still alive.
 * The two trash operations share the stored mount-point supplier.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/platform.hpp"

namespace tidex_lib::platform {

// The Linux implementation: XDG Desktop folder, no-replace renames, local
// time by the system's zone rules, and the freedesktop.org trash.
class LinuxPlatform : public Platform {
 public:
  // Supplies the mount points whose volume trashes are emptied besides the
  // home trash.
  using MountPoints = std::function<std::vector<std::filesystem::path>()>;

  // Volume trashes of the mounts in /proc/self/mountinfo.
  LinuxPlatform();
  // The supplier must be callable: empty_trash and measure_trash each call it anew, without
  // checking for an empty function.
  explicit LinuxPlatform(MountPoints mount_points);

  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<Listing>> list(const std::filesystem::path& folder) override;
  OsResult<Attributes> attributes(const std::filesystem::path& path) override;
  // Judges the entry itself, whereas attributes and same_file follow links.
  bool entry_exists(const std::filesystem::path& path) override;
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  OsResult<void> check_entry_name(NativeNameView name) override;
  // Fails with EEXIST when `to` is taken, even by a dangling link.
  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override;
  OsResult<std::unique_ptr<FolderHandle>> open_folder(const std::filesystem::path& path) override;
  OsResult<std::unique_ptr<FolderHandle>> open_target_folder(const FolderHandle& parent,
                                                             NativeNameView name,
                                                             bool create) override;
  // Same rule for a taken name as rename_no_replace, but each name is looked up in its open
  // folder.
  OsResult<void> rename_at(const FolderHandle& from_folder, NativeNameView from,
                           const FolderHandle& to_folder, NativeNameView to) override;
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  OsResult<void> create_folder(const std::filesystem::path& path) override;
  OsResult<void> create_folders(const std::filesystem::path& path) override;
  OsResult<void> remove_file(const std::filesystem::path& path) override;
  OsResult<void> remove_folder(const std::filesystem::path& path) override;
  Clock::time_point now() override;
  LocalDate local_date(Clock::time_point when) override;
  Clock::time_point start_of_local_day(Clock::time_point when) override;
  void wait(std::chrono::microseconds duration) override;
  OsResult<EmptiedTrash> empty_trash(RunContext& run) override;
  OsResult<TrashSize> measure_trash() override;
  OsResult<std::unique_ptr<ReadableFile>> open_for_reading(
      const std::filesystem::path& path) override;
  // Through inotify (linux_watch.cpp).
  OsResult<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder) override;

 private:
  // Set by the constructors and only called afterwards.
  MountPoints mount_points_;
};

}  // namespace tidex_lib::platform
