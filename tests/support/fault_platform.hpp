#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace tidex_test {

// A platform that forwards every call to another one (the in-memory platform
// or the system's) and lets a test make chosen calls fail, or run its own code
// just before them: to reach the error paths of a command, or to stage a race
// (an entry that appears at a rename's destination the moment before it).
//
//   FaultPlatform faulty(os);
//   faulty.fail({FaultPlatform::Call::kRename, 3}, OsError(EACCES));
//   faulty.before({FaultPlatform::Call::kNext}, [&](const auto& call) { ... });
//
// The wrapped platform must outlive the wrapper, and the wrapper every
// listing and watch it opened. One thread at a time may use it (a watch's
// wake() excepted, which is forwarded as it is).
class FaultPlatform : public tidex_lib::platform::Platform {
 public:
  using OsError = tidex_lib::platform::OsError;
  using Clock = tidex_lib::platform::Clock;
  template <class T>
  using OsResult = tidex_lib::platform::OsResult<T>;

  // The kinds of call, one per member of Platform. Those that return an
  // OsResult can be made to fail (can_fail); every kind is counted and can
  // have hooks.
  enum class Call : std::uint8_t {
    kDesktopPath,
    kList,  // opening a listing
    kNext,  // fetching an entry of a listing, or its end
    kAttributes,
    kEntryExists,
    kSameFile,
    kCheckEntryName,
    // rename_no_replace, and rename_at with the two folders' paths joined
    // with the names as its `path` and `other`.
    kRename,
    kNameLimit,
    kCreateFolder,
    kCreateFolders,
    kRemoveFile,
    kRemoveFolder,
    kNow,
    kLocalDate,
    kStartOfLocalDay,
    kWait,
    kWatchFolder,  // opening a watch
    kWatchNext,    // reading a watch's events (its wake() is forwarded, not counted)
    kEmptyTrash,
    kOpenFolder,        // open_folder
    kOpenTargetFolder,  // open_target_folder: `path` is the parent's path joined with the name
    kMeasureTrash,
    kOpenForReading,
    kRead,  // reading from a file opened for reading (its path as the call's path)
  };

  // True when calls of `call` can fail, that is when they return an OsResult.
  static bool can_fail(Call call);

  // One call as a hook sees it.
  struct CallInfo {
    Call call;
    // 1-based: this is the count-th call of its kind through this wrapper
    // (fetches of entries are counted across all listings).
    int count;
    // What the call works on: the folder for a listing and its entries, for
    // a watch and its reads,
    // `from` for a rename, the first path for same_file, the name for
    // check_entry_name; empty when the call takes no path.
    const std::filesystem::path& path;
    // A rename's destination, same_file's second path; empty otherwise.
    const std::filesystem::path& other;
  };

  // Which calls a fault or a hook applies to: those of kind `call`, only
  // those whose `path` (as given, not resolved) is `path` when that is set,
  // and of these only the nth (1-based, counted from when the fault or hook
  // was added) when `nth` is not 0; every one when it is 0.
  struct Calls {
    // Not explicit: written as {Call::kRename, 3} or {Call::kList, 0, folder}.
    Calls(Call kind, int which = 0, std::optional<std::filesystem::path> on = std::nullopt)
        : call(kind), nth(which), path(std::move(on)) {}

    Call call;
    int nth;
    std::optional<std::filesystem::path> path;
  };

  using Hook = std::function<void(const CallInfo&)>;

  explicit FaultPlatform(tidex_lib::platform::Platform& inner);
  ~FaultPlatform() override;
  FaultPlatform(const FaultPlatform&) = delete;
  FaultPlatform& operator=(const FaultPlatform&) = delete;

  // Makes the selected calls fail with `error` instead of reaching the
  // wrapped platform. Aborts the test program when `which.call` cannot fail.
  void fail(Calls which, OsError error);
  // Runs `hook` just before each selected call.
  //
  // At each call, every fault and hook that selects it takes its turn in the
  // order they were added: a hook runs, a fault is noted. Then the call fails
  // with the first noted fault's error, or else is forwarded. A hook may use
  // this wrapper: its calls are counted and selected like any other, and a
  // fault or hook it adds selects only later calls. A hook that runs before
  // every fetch of an entry (nth 0) sees each entry of a run by its count.
  void before(Calls which, Hook hook);

  // How many calls of `call` were made through this wrapper.
  int calls(Call call) const;

  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<tidex_lib::platform::Listing>> list(
      const std::filesystem::path& folder) override;
  OsResult<tidex_lib::platform::Attributes> attributes(const std::filesystem::path& path) override;
  bool entry_exists(const std::filesystem::path& path) override;
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  OsResult<void> check_entry_name(tidex_lib::platform::NativeNameView name) override;
  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override;
  OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> open_folder(
      const std::filesystem::path& path) override;
  OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> open_target_folder(
      const tidex_lib::platform::FolderHandle& parent, tidex_lib::platform::NativeNameView name,
      bool create) override;
  OsResult<void> rename_at(const tidex_lib::platform::FolderHandle& from_folder,
                           tidex_lib::platform::NativeNameView from,
                           const tidex_lib::platform::FolderHandle& to_folder,
                           tidex_lib::platform::NativeNameView to) override;
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  OsResult<void> create_folder(const std::filesystem::path& path) override;
  OsResult<void> create_folders(const std::filesystem::path& path) override;
  OsResult<void> remove_file(const std::filesystem::path& path) override;
  OsResult<void> remove_folder(const std::filesystem::path& path) override;
  Clock::time_point now() override;
  tidex_lib::platform::LocalDate local_date(Clock::time_point when) override;
  Clock::time_point start_of_local_day(Clock::time_point when) override;
  void wait(std::chrono::microseconds duration) override;
  OsResult<std::unique_ptr<tidex_lib::platform::FolderWatch>> watch_folder(
      const std::filesystem::path& folder) override;
  OsResult<tidex_lib::platform::EmptiedTrash> empty_trash(tidex_lib::RunContext& run) override;
  OsResult<tidex_lib::platform::TrashSize> measure_trash() override;
  OsResult<std::unique_ptr<tidex_lib::platform::ReadableFile>> open_for_reading(
      const std::filesystem::path& path) override;

 private:
  class WrappedListing;
  class WrappedFile;
  class WrappedWatch;

  struct Rule {
    Calls which;
    std::optional<OsError> error;  // a fault
    Hook hook;                     // or a hook
    int matched = 0;               // the calls it selected by kind and path so far
  };

  // Counts one call, runs the hooks and notes the faults that select it (see
  // before()); the error it is to fail with, if any.
  std::optional<OsError> enter(Call call, const std::filesystem::path& path = {},
                               const std::filesystem::path& other = {});

  tidex_lib::platform::Platform& inner_;
  std::vector<Rule> rules_;
  std::map<Call, int> counts_;
};

}  // namespace tidex_test
