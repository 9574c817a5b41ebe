#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/platform.hpp"

namespace tidex_lib::platform {

// The Windows implementation: the Desktop known folder, wide-character file
// calls on "\\?\" paths, no-replace renames, local time by the Windows
// time-zone rules, and the recycle bin through PowerShell. Error codes are
// the system's (GetLastError); windows_errors.hpp gives their kinds and
// messages. Names in listings are the UTF-16 names in generalized UTF-8
// (windows_text.hpp), so that every name converts back unchanged.
class WindowsPlatform : public Platform {
 public:
  // Reads the byte count from what the recycle-bin script printed.
  using TrashOutputReader = std::function<std::uint64_t(std::string_view)>;

  explicit WindowsPlatform(TrashOutputReader read_trash_output);

  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<Listing>> list(const std::filesystem::path& folder) override;
  OsResult<Attributes> attributes(const std::filesystem::path& path) override;
  bool entry_exists(const std::filesystem::path& path) override;
  // One volume serial number and one file index.
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  // Also refuses ":", which would name a stream of another entry; the error
  // is ERROR_INVALID_NAME.
  OsResult<void> check_entry_name(std::string_view name) override;
  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override;
  // The volume's longest name in UTF-16 units, which no UTF-8 text of more
  // bytes can fit (a character takes at least as many bytes as units).
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  OsResult<void> create_folder(const std::filesystem::path& path) override;
  OsResult<void> create_folders(const std::filesystem::path& path) override;
  // A read-only file is deleted as well.
  OsResult<void> remove_file(const std::filesystem::path& path) override;
  OsResult<void> remove_folder(const std::filesystem::path& path) override;
  Clock::time_point now() override;
  LocalDate local_date(Clock::time_point when) override;
  Clock::time_point start_of_local_day(Clock::time_point when) override;
  // Runs the recycle-bin script (windows_recycle_bin.hpp) and reads its
  // output. When PowerShell cannot be started: its error code, which is
  // ERROR_FILE_NOT_FOUND when no such program is found.
  OsResult<std::uint64_t> empty_trash() override;

 private:
  TrashOutputReader read_trash_output_;
};

}  // namespace tidex_lib::platform
