#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_error.hpp"
#include "platform/platform.hpp"
#include "support/fault_platform.hpp"
#ifdef _WIN32
#include "platform/windows/windows_platform.hpp"
#else
#include "platform/linux/linux_platform.hpp"
#endif

namespace tidex_lib {

// A command's failure in the tests' messages: its kind's name, the system's
// code and the paths, such as "no-space (os error 28) /d/a.txt -> /d/TXT/a.txt".
std::ostream& operator<<(std::ostream& out, const CommandError& error);

}  // namespace tidex_lib

// What the core's tests share on both builds. Where a platform differs by
// design (error codes and texts, what its file system can hold), the
// difference is named here and each platform's file gives its own value
// (test_support_linux.cpp, test_support_windows.cpp).
namespace tidex_test {

namespace fs = std::filesystem;

#ifdef _WIN32
using SystemPlatform = tidex_lib::platform::WindowsPlatform;
#else
using SystemPlatform = tidex_lib::platform::LinuxPlatform;
#endif

// A system error: its code and the text the user reads of it.
struct Fault {
  int code;
  std::string text;
};

// What a test expects of a command's failure: its kind and the system's code
// (nothing when no system call failed) always; its path and destination when
// given.
struct Failure {
  tidex_lib::CommandError::Kind kind;
  std::optional<int> code = std::nullopt;
  std::optional<fs::path> path = std::nullopt;
  std::optional<fs::path> destination = std::nullopt;
};
bool operator==(const tidex_lib::CommandError& error, const Failure& expected);
std::ostream& operator<<(std::ostream& out, const Failure& expected);

// The failure of a system call with `fault`'s code, of `kind`, on `path`
// when given.
Failure failed(tidex_lib::CommandError::Kind kind, const Fault& fault,
               std::optional<fs::path> path = std::nullopt);

// The refusal of the target folder at `path`, for `why` (a refused kind).
testing::AssertionResult refuses(const tidex_lib::CommandError& error, const fs::path& path,
                                 tidex_lib::platform::ErrorKind why);

// Errors that tests inject through FaultPlatform.
extern const Fault kAccessDenied;  // EACCES; ERROR_ACCESS_DENIED
extern const Fault kIoError;       // EIO; ERROR_IO_DEVICE
extern const Fault kBusy;          // EBUSY; ERROR_SHARING_VIOLATION
extern const Fault kNoSpace;       // ENOSPC; ERROR_DISK_FULL
extern const Fault kCrossDevice;   // EXDEV; ERROR_NOT_SAME_DEVICE
// Errors that the system itself gives in the tests' situations.
extern const Fault kFileExists;   // a taken name: EEXIST; ERROR_ALREADY_EXISTS
extern const Fault kNotFound;     // ENOENT; ERROR_FILE_NOT_FOUND
extern const Fault kNotAFolder;   // a file on the way: ENOTDIR; ERROR_PATH_NOT_FOUND
extern const Fault kInvalidName;  // a refused entry name: EINVAL; ERROR_INVALID_NAME
// The system's limit on folder watches, as a watch of kind kWatchLimit
// fails with it: ENOSPC from inotify_add_watch; ERROR_DISK_FULL.
extern const Fault kWatchLimit;

// Why this platform's tests cannot make symbolic links (wine makes none),
// or nothing when they can.
std::optional<std::string> links_unavailable();

// Why this platform's tests cannot make names that are not valid Unicode
// (wine stores no unpaired surrogate), or nothing when they can.
std::optional<std::string> invalid_names_unavailable();

// True when names that differ only in case name one entry.
bool names_ignore_case();

// `text` as a relative path of native names, "/" between them: UTF-8 text,
// on Windows also the generalized UTF-8 of unpaired surrogates, here any
// bytes. Never through fs::path(std::string), which decodes by the code
// page on Windows.
fs::path name_path(std::string_view text);

// The final name of `path` as a string that tells every name apart: its
// bytes here, its generalized UTF-8 on Windows (the inverse of name_path).
std::string name_string(const fs::path& path);

// A temporary HOME with an empty Desktop that the system platform of the
// tests finds for the fixture's life: here HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME of this process; on Windows the Desktop lookup of
// TestSystemPlatform (the known folder is shared by the whole wine prefix).
// Nothing here touches the real home folder.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const fs::path& home() const { return home_; }
  const fs::path& desktop() const { return desktop_; }

  // The Desktop path of `relative` (name_path form).
  fs::path at(std::string_view relative) const { return desktop_ / name_path(relative); }
  // Writes a file below the Desktop (parents created) with `content`.
  fs::path file(const std::string& relative, const std::string& content = "x") const;
  // Creates a folder below the Desktop (parents created).
  fs::path folder(const std::string& relative) const;
  // Makes the system name HOME's `relative` (name_path form) as the
  // Desktop from now on, whether or not it exists.
  void point_desktop_at(std::string_view relative) const;

 private:
  fs::path home_;
  fs::path desktop_;
  std::map<std::string, std::optional<std::string>> saved_env_;
  std::optional<fs::path> saved_desktop_;
};

// Sets the last-write time of `path` (links followed).
void set_modified(const fs::path& path, std::chrono::system_clock::time_point when);

// The names directly in `folder` (name_string form), sorted.
std::vector<std::string> names_in(const fs::path& folder);

// The contents of a file; empty when it cannot be read.
std::string read_file(const fs::path& path);

// True when anything, even a dangling link, stands at `path`.
bool entry_exists(const fs::path& path);

// A snapshot of a tree: relative path ("/" between name_string names) ->
// "dir", "file:" + content, or "link:" + target. Links are not followed.
std::map<std::string, std::string> snapshot(const fs::path& root);

// The text of a path as the commands compare it (commands::path_text).
std::string text_of(const fs::path& path);

// The system's layer as the tests use it: confined to the test's home (no
// volume trashes unless given; on Windows the Desktop of the innermost
// TempHome), with settings to fix what a test cannot arrange on disk. Faults
// and hooks come from wrapping it in a FaultPlatform.
class TestSystemPlatform : public SystemPlatform {
 public:
  using Clock = tidex_lib::platform::Clock;

  TestSystemPlatform();
#ifndef _WIN32
  // Volume trashes at `mounts` besides the home trash.
  explicit TestSystemPlatform(std::vector<fs::path> mounts)
      : LinuxPlatform([mounts] { return mounts; }) {}
#endif

  // Answer now() from this function instead of the system clock.
  void set_clock(std::function<Clock::time_point()> clock) {
    clock_ = std::move(clock);
  }
  // Answer desktop_path() with nothing.
  void hide_desktop() {
    no_desktop_ = true;
  }
  // Answer name_limit() with `units` instead of the file system's limit.
  void set_name_limit(std::size_t units) {
    name_limit_ = units;
  }
  // Answer empty_trash() with `report` instead of emptying anything.
  void answer_empty_trash(tidex_lib::platform::EmptiedTrash report) {
    trash_report_ = std::move(report);
  }

  std::optional<fs::path> desktop_path() override;
  Clock::time_point now() override;
  std::optional<std::size_t> name_limit(const fs::path& folder) override;
  tidex_lib::platform::OsResult<tidex_lib::platform::EmptiedTrash> empty_trash(
      tidex_lib::RunContext& run) override;

 private:
  std::function<Clock::time_point()> clock_;
  bool no_desktop_ = false;
  std::optional<std::size_t> name_limit_;
  std::optional<tidex_lib::platform::EmptiedTrash> trash_report_;
};

}  // namespace tidex_test
