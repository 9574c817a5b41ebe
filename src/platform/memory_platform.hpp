#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace tidex_test {

// A file system, clock and trash held in memory, behind the same interface
// as the real layer: nothing touches a disk. Paths resolve as the kernel
// resolves them (components one by one, "." and "..", symbolic links
// followed in every component but where a call says otherwise, ELOOP after
// 40 links, a path read only up to its first NUL, ENAMETOOLONG for a name
// over the name limit or a path of PATH_MAX bytes or more) and calls fail
// with the errno values the Linux calls give.
//
// Listing order: a folder lists its entries in the order they came into it
// (created or renamed in), unless a test sets its own order with
// set_listing_order.
class MemoryPlatform : public tidex_lib::platform::Platform {
 public:
  using OsError = tidex_lib::platform::OsError;
  using Clock = tidex_lib::platform::Clock;
  template <class T>
  using OsResult = tidex_lib::platform::OsResult<T>;

  // The calls whose failure a test can inject.
  enum class Call : std::uint8_t {
    kList,  // opening a listing
    kNext,  // fetching an entry of a listing
    kAttributes,
    kRename,  // by its `from` path
    kCreateFolder,
    kRemoveFile,
    kRemoveFolder,
  };

  // Reorders the names of one listing of `folder` (given in arrival order);
  // names it drops are not listed, names it adds are listed as missing ones.
  using ListingOrder = std::function<std::vector<std::string>(const std::filesystem::path& folder,
                                                              std::vector<std::string> names)>;

  // A tree holding only the empty folders `desktop` and `trash` (and their
  // parents); the clock starts at `start` and moves on by `tick` at each
  // now() call, so that code waiting for the next millisecond never waits.
  explicit MemoryPlatform(std::filesystem::path desktop = "/home/user/Desktop",
                          std::filesystem::path trash = "/home/user/.local/share/Trash/files");
  ~MemoryPlatform() override;
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  // --- Building the tree (parents are created as folders) ---------------------
  // Each returns false, changing nothing, when the path cannot hold the entry
  // (a parent is not a folder, or something already stands there).
  bool add_file(const std::filesystem::path& path, std::string content = {});
  bool add_folder(const std::filesystem::path& path);
  bool add_link(const std::filesystem::path& path, std::string target);
  // Sets the last-write time of the entry at `path` (links followed).
  bool set_modified(const std::filesystem::path& path, Clock::time_point when);

  // --- Settings ----------------------------------------------------------------
  // The Desktop that desktop_path() reports while it is a folder (links
  // followed); nothing for "there is none".
  void set_desktop(std::optional<std::filesystem::path> desktop) { desktop_ = std::move(desktop); }
  void set_clock(Clock::time_point start, Clock::duration tick = std::chrono::milliseconds(1)) {
    now_ = start;
    tick_ = tick;
  }
  void set_listing_order(ListingOrder order) { listing_order_ = std::move(order); }
  // The longest name, in bytes, of every folder (255 unless set).
  void set_name_limit(std::size_t bytes) { name_limit_ = bytes; }
  // Makes every `call` on `path` (as given, not resolved) fail with `code`;
  // for kNext, fetching the entry after the first `after` ones.
  void fail(Call call, const std::filesystem::path& path, int code, int after = 0);

  // --- Inspecting ----------------------------------------------------------------
  // Everything below `root` (links not followed): relative path -> "dir",
  // "file:" + content, "link:" + target or "other"; empty when `root` is not
  // a folder. The same form as tidex_test::snapshot of a real tree.
  std::map<std::string, std::string> snapshot(const std::filesystem::path& root = "/") const;
  // How many calls of each kind were made.
  int calls(Call call) const;

  // --- Platform ------------------------------------------------------------------
  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<tidex_lib::platform::Listing>> list(
      const std::filesystem::path& folder) override;
  OsResult<tidex_lib::platform::Attributes> attributes(const std::filesystem::path& path) override;
  bool entry_exists(const std::filesystem::path& path) override;
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  OsResult<void> check_entry_name(tidex_lib::platform::NativeNameView name) override;
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  OsResult<void> rename_no_replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) override;
  OsResult<void> create_folder(const std::filesystem::path& path) override;
  OsResult<void> create_folders(const std::filesystem::path& path) override;
  OsResult<void> remove_file(const std::filesystem::path& path) override;
  OsResult<void> remove_folder(const std::filesystem::path& path) override;
  Clock::time_point now() override;
  tidex_lib::platform::LocalDate local_date(Clock::time_point when) override;
  Clock::time_point start_of_local_day(Clock::time_point when) override;
  // Moves the clock on by `duration`; nothing waits.
  void wait(std::chrono::microseconds duration) override;
  // Measures the non-folders below the trash folder (a link by the length of
  // its target, as lstat does) and removes everything in it.
  OsResult<tidex_lib::platform::EmptiedTrash> empty_trash() override;

  // The tree's entries and where a path leads (memory_platform.cpp).
  struct Node;
  struct Location;

 private:
  struct Failure {
    Call call;
    std::filesystem::path path;
    int code;
    int after;
  };

  OsResult<Location> locate(const std::filesystem::path& path, bool follow_last) const;
  // The entry a call on `path` works on: the injected failure of `call` for
  // `path` if there is one, else locate()'s error, else ENOENT when nothing
  // stands there.
  OsResult<Location> locate_entry(Call call, const std::filesystem::path& path, bool follow_last);
  bool add(const std::filesystem::path& path, std::unique_ptr<Node> node);
  std::optional<Failure> injected(Call call, const std::filesystem::path& path);

  std::unique_ptr<Node> root_;
  std::optional<std::filesystem::path> desktop_;
  std::filesystem::path trash_;
  Clock::time_point now_;
  Clock::duration tick_ = std::chrono::milliseconds(1);
  ListingOrder listing_order_;
  std::vector<Failure> failures_;
  std::map<Call, int> calls_;
  std::size_t name_limit_ = 255;
};

}  // namespace tidex_test
