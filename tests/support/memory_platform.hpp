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
//
// It models a file system, not its faults: a test wraps it in a
// FaultPlatform to make calls fail or to stage a race.
class MemoryPlatform : public tidex_lib::platform::Platform {
 public:
  using OsError = tidex_lib::platform::OsError;
  using Clock = tidex_lib::platform::Clock;
  template <class T>
  using OsResult = tidex_lib::platform::OsResult<T>;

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
  // Gives the entry at `path` (links not followed) another owner (user id).
  bool set_owner(const std::filesystem::path& path, std::uint32_t owner);
  // Puts the folder at `path` (links not followed) on volume `device`, as a
  // mount point: entries made in it later are on that volume too, and a
  // rename between volumes fails with EXDEV.
  bool set_device(const std::filesystem::path& path, std::uint64_t device);
  // The user that the calls run as: the owner of what they create (1000
  // unless set; the tree built above belongs to it as well).
  void set_user(std::uint32_t user) { user_ = user; }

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

  // --- Watching ------------------------------------------------------------------
  // A watch sees the changes that this platform's calls and the building
  // calls above make directly in its folder, as inotify tells them: a file
  // added is kCreated then kWritten, a link kLinked, a folder kCreated; a
  // rename is kRemoved where it left and kMovedIn where it came (with its
  // `from` when both are one folder); a removal kRemoved; the watched
  // folder itself renamed or removed ends the watch
  // with kFolderGone. Tests add events of their own with emit_watch_event.
  //
  // Runs when a watch's next() finds no event queued: it stands for the time
  // passing while the watch waits (the test moves its clock on, makes
  // changes); what it makes is returned by that next(). Without it, next()
  // returns nothing at once.
  using WatchIdle = std::function<void(std::optional<std::chrono::milliseconds> timeout)>;
  void set_watch_idle(WatchIdle idle) { watch_idle_ = std::move(idle); }
  // Queues `event` on every open watch of `folder` (links followed).
  void emit_watch_event(const std::filesystem::path& folder, tidex_lib::platform::WatchEvent event);
  // A watch holds at most `events` events; past that the events are lost
  // and the queue ends in one kOverflow until it is read, as the kernel's.
  void set_watch_capacity(std::size_t events) { watch_capacity_ = events; }

  // --- Inspecting ----------------------------------------------------------------
  // Everything below `root` (links not followed): relative path -> "dir",
  // "file:" + content, "link:" + target or "other"; empty when `root` is not
  // a folder. The same form as tidex_test::snapshot of a real tree.
  std::map<std::string, std::string> snapshot(const std::filesystem::path& root = "/") const;

  // --- Platform ------------------------------------------------------------------
  std::optional<std::filesystem::path> desktop_path() override;
  OsResult<std::unique_ptr<tidex_lib::platform::Listing>> list(
      const std::filesystem::path& folder) override;
  OsResult<tidex_lib::platform::Attributes> attributes(const std::filesystem::path& path) override;
  bool entry_exists(const std::filesystem::path& path) override;
  OsResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) override;
  OsResult<void> check_entry_name(tidex_lib::platform::NativeNameView name) override;
  std::optional<std::size_t> name_limit(const std::filesystem::path& folder) override;
  // Handles stay on their folder when it is renamed, and fail with ENOENT
  // once it is deleted.
  OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> open_folder(
      const std::filesystem::path& path) override;
  OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> open_target_folder(
      const tidex_lib::platform::FolderHandle& parent, tidex_lib::platform::NativeNameView name,
      bool create) override;
  OsResult<void> rename_at(const tidex_lib::platform::FolderHandle& from_folder,
                           tidex_lib::platform::NativeNameView from,
                           const tidex_lib::platform::FolderHandle& to_folder,
                           tidex_lib::platform::NativeNameView to) override;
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
  OsResult<tidex_lib::platform::EmptiedTrash> empty_trash(tidex_lib::RunContext& run) override;
  // The entries directly in the trash folder, and the bytes of the
  // non-folders below it.
  OsResult<tidex_lib::platform::TrashSize> measure_trash() override;
  // The content as it is at the call; a folder fails with EISDIR.
  OsResult<std::unique_ptr<tidex_lib::platform::ReadableFile>> open_for_reading(
      const std::filesystem::path& path) override;
  // Fails like list() for a path that is no folder.
  OsResult<std::unique_ptr<tidex_lib::platform::FolderWatch>> watch_folder(
      const std::filesystem::path& folder) override;

  // The tree's entries and where a path leads (memory_platform.cpp).
  struct Node;
  struct Location;
  struct WatchQueue;

 private:
  OsResult<Location> locate(const std::filesystem::path& path, bool follow_last) const;
  // The entry a call on `path` works on: locate()'s error, or ENOENT when
  // nothing stands there.
  OsResult<Location> locate_entry(const std::filesystem::path& path, bool follow_last) const;
  bool add(const std::filesystem::path& path, std::unique_ptr<Node> node);

  std::unique_ptr<Node> root_;
  std::optional<std::filesystem::path> desktop_;
  std::filesystem::path trash_;
  Clock::time_point now_;
  Clock::duration tick_ = std::chrono::milliseconds(1);
  ListingOrder listing_order_;
  std::size_t name_limit_ = 255;
  std::vector<std::weak_ptr<WatchQueue>> watches_;
  WatchIdle watch_idle_;
  std::size_t watch_capacity_ = 1 << 20;
  std::uint32_t user_ = 1000;

  // Queues one change of `name` in `folder` on its watches.
  void notify(const Node* folder, tidex_lib::platform::WatchEventKind kind, std::string_view name,
              bool is_folder);
  void queue_event(const Node* folder, const tidex_lib::platform::WatchEvent& event);
  // Ends the watches of `node`, which is moved or removed.
  void notify_gone(const Node* node);
  friend class MemoryWatch;
};

}  // namespace tidex_test
