#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_platform.hpp"
#include "platform/platform.hpp"

namespace tidex_test {

namespace fs = std::filesystem;

// A temporary HOME with an empty Desktop, set as HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME of this process for the fixture's life. Nothing here touches
// the real home folder.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const fs::path& home() const { return home_; }
  const fs::path& desktop() const { return desktop_; }

  // Writes a file below the Desktop (parents created) with `content`.
  fs::path file(const std::string& relative, const std::string& content = "x") const;
  // Creates a folder below the Desktop (parents created).
  fs::path folder(const std::string& relative) const;

 private:
  fs::path home_;
  fs::path desktop_;
  std::map<std::string, std::optional<std::string>> saved_env_;
};

// Sets the last-write time of `path` (links followed).
void set_modified(const fs::path& path, std::chrono::system_clock::time_point when);

// The names directly in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder);

// The contents of a file.
std::string read_file(const fs::path& path);

// A snapshot of a tree: relative path -> "dir", "file:" + content, or
// "link:" + target. Links are not followed.
std::map<std::string, std::string> snapshot(const fs::path& root);

// What a program run by `run_unprivileged` printed and how it ended.
struct ProgramRun {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // its standard output
};

// Runs `program` with `arguments` as an unprivileged user: when this process
// is root, through `setpriv --reuid=65534 --regid=65534 --clear-groups`;
// otherwise as this user. The program must be reachable by that user. Fails
// with the reason when the user cannot be switched (a test then skips).
std::expected<ProgramRun, std::string> run_unprivileged(const fs::path& program,
                                                        const std::vector<std::string>& arguments);

// The user id and group id that `run_unprivileged` runs as.
uid_t unprivileged_uid();
gid_t unprivileged_gid();

// Gives the tree at `root` (links themselves, not their targets) to `uid`
// and `gid`.
void give_tree(const fs::path& root, uid_t uid, gid_t gid);

// The real Linux layer with hooks to inject faults and fix the clock. Each
// hook, when set, runs before the real call and may answer in its place.
class FaultyPlatform : public tidex_lib::platform::LinuxPlatform {
 public:
  using OsError = tidex_lib::platform::OsError;
  using Clock = tidex_lib::platform::Clock;

  FaultyPlatform() : LinuxPlatform([] { return std::vector<fs::path>{}; }) {}
  explicit FaultyPlatform(std::vector<fs::path> mounts)
      : LinuxPlatform([mounts] { return mounts; }) {}

  // Fail the rename with this number (1-based) with `code`.
  void fail_rename(int nth, int code) {
    fail_rename_at_ = nth;
    rename_code_ = code;
  }
  // Fail listings of `folder` after `entries` entries with `code`.
  void fail_listing(fs::path folder, int entries, int code) {
    listing_folder_ = std::move(folder);
    listing_after_ = entries;
    listing_code_ = code;
  }
  // Fail opening listings of `folder` with `code`.
  void fail_open(fs::path folder, int code) {
    open_folder_ = std::move(folder);
    open_code_ = code;
  }
  // Fail creating folders at `path` with `code`.
  void fail_create(fs::path path, int code) {
    create_path_ = std::move(path);
    create_code_ = code;
  }
  // Fail deleting the file at `path` with `code`.
  void fail_remove(fs::path path, int code) {
    remove_path_ = std::move(path);
    remove_code_ = code;
  }
  // Answer now() from this function instead of the system clock.
  void set_clock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }
  // Answer desktop_path() with nothing.
  void hide_desktop() { no_desktop_ = true; }
  // Answer name_limit() with `bytes` instead of the file system's limit.
  void set_name_limit(std::size_t bytes) { name_limit_ = bytes; }

  int renames() const { return renames_; }
  // How often wait() was called; the wait itself is real.
  int waits() const { return waits_; }

  std::optional<fs::path> desktop_path() override;
  tidex_lib::platform::OsResult<std::unique_ptr<tidex_lib::platform::Listing>> list(
      const fs::path& folder) override;
  tidex_lib::platform::OsResult<void> rename_no_replace(const fs::path& from,
                                                        const fs::path& to) override;
  tidex_lib::platform::OsResult<void> create_folder(const fs::path& path) override;
  tidex_lib::platform::OsResult<void> create_folders(const fs::path& path) override;
  tidex_lib::platform::OsResult<void> remove_file(const fs::path& path) override;
  tidex_lib::platform::OsResult<void> remove_folder(const fs::path& path) override;
  Clock::time_point now() override;
  void wait(std::chrono::microseconds duration) override;
  std::optional<std::size_t> name_limit(const fs::path& folder) override;

 private:
  int renames_ = 0;
  int waits_ = 0;
  int fail_rename_at_ = 0;
  int rename_code_ = 0;
  std::optional<fs::path> listing_folder_;
  int listing_after_ = 0;
  int listing_code_ = 0;
  std::optional<fs::path> open_folder_;
  int open_code_ = 0;
  std::optional<fs::path> create_path_;
  int create_code_ = 0;
  std::optional<fs::path> remove_path_;
  int remove_code_ = 0;
  std::function<Clock::time_point()> clock_;
  bool no_desktop_ = false;
  std::optional<std::size_t> name_limit_;
};

}  // namespace tidex_test
