// Folder watches through inotify: the kernel queues the events of one folder
// and the watch reads them when poll() says they are there, so an idle watch
// costs no CPU. An eventfd beside the inotify descriptor lets another thread
// (or a signal handler) end a wait.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "platform/linux/linux_platform.hpp"

namespace tidex_lib::platform {
namespace {

// Not IN_EXCL_UNLINK: the writer of an O_TMPFILE file, which is unlinked
// until it is linked in, closes it under its unnamed name, and that close is
// what tells that the file linked in is complete.
constexpr std::uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY |
                                     IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR;

// Room for many events per read; one event is at most this header and a
// name of NAME_MAX bytes with its NUL.
constexpr std::size_t kReadBufferBytes = 64 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class InotifyWatch : public FolderWatch {
 public:
  InotifyWatch(int inotify_fd, int wake_fd, std::filesystem::path folder)
      : inotify_(inotify_fd), wake_(wake_fd), folder_(std::move(folder)) {}

  OsResult<std::vector<WatchEvent>> next(
      std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<WatchEvent> events;
    if (gone_) {
      return events;
    }
    std::array<pollfd, 2> fds{{{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    int wait_ms = -1;
    if (timeout) {
      wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(
          std::max<std::chrono::milliseconds::rep>(timeout->count(), 0), INT_MAX));
    }
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) {
        return events;
      }
      return std::unexpected(OsError{errno});
    }
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // Clears the wake; the events already queued are read as well.
      (void)!::read(wake_.get(), &count, sizeof count);
    }
    if ((fds[0].revents & POLLIN) != 0) {
      if (auto read = read_events(events); !read) {
        return std::unexpected(read.error());
      }
    }
    return events;
  }

  void wake() override {
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  }

 private:
  // Reads what is queued now (the descriptor does not block).
  OsResult<void> read_events(std::vector<WatchEvent>& events) {
    alignas(inotify_event) std::array<char, kReadBufferBytes> buffer;
    while (!gone_) {
      const ssize_t length = ::read(inotify_.get(), buffer.data(), buffer.size());
      if (length < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          return {};
        }
        return std::unexpected(OsError{errno});
      }
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        take(*event, events);
        if (gone_) {
          break;
        }
      }
      if (static_cast<std::size_t>(length) < buffer.size() / 2) {
        return {};  // the queue is most likely empty: poll() says when more come
      }
    }
    return {};
  }

  void take(const inotify_event& event, std::vector<WatchEvent>& events) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      moved_from_.clear();
      events.push_back({WatchEventKind::kOverflow, {}, false});
      return;
    }
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0) {
      gone_ = true;
      events.push_back({WatchEventKind::kFolderGone, {}, false});
      return;
    }
    if (event.len == 0) {
      return;
    }
    WatchEvent out;
    out.name.assign(event.name, ::strnlen(event.name, event.len));
    out.is_folder = (event.mask & IN_ISDIR) != 0;
    if (is_unnamed_file(out.name)) {
      // A file made with O_TMPFILE: its events carry "#" and its inode
      // number until it is linked in. Its writer's close tells that the file
      // linked under a real name is complete.
      if ((event.mask & IN_CLOSE_WRITE) != 0) {
        const ino_t inode = inode_of_unnamed(out.name);
        if (auto linked = take_created(inode)) {
          events.push_back({WatchEventKind::kWritten, std::move(*linked), false});
        } else {
          // Closed before it is linked in (through another descriptor).
          if (closed_unnamed_.size() >= kMostMovedFrom) {
            closed_unnamed_.pop_front();
          }
          closed_unnamed_.push_back(inode);
        }
      }
      return;
    }
    if ((event.mask & IN_CLOSE_WRITE) != 0) {
      out.kind = WatchEventKind::kWritten;
      forget_created(out.name);
    } else if ((event.mask & IN_MOVED_TO) != 0) {
      out.kind = WatchEventKind::kMovedIn;
      out.from = take_moved_from(event.cookie);
    } else if ((event.mask & (IN_MOVED_FROM | IN_DELETE)) != 0) {
      out.kind = WatchEventKind::kRemoved;
      forget_created(out.name);
      if ((event.mask & IN_MOVED_FROM) != 0) {
        remember_moved_from(event.cookie, out.name);
      }
    } else if ((event.mask & IN_MODIFY) != 0) {
      out.kind = WatchEventKind::kModified;
    } else if ((event.mask & IN_CREATE) != 0) {
      out.kind = created_kind(out);
    } else {
      return;
    }
    // The kernel merges only identical neighbours; a writer's many writes
    // between two reads reach the caller as one change.
    if (out.kind == WatchEventKind::kModified && !events.empty() &&
        events.back().kind == WatchEventKind::kModified && events.back().name == out.name) {
      return;
    }
    events.push_back(std::move(out));
  }

  // A new name is a link (which nobody writes or closes) or an entry whose
  // writer has only just opened it, or an O_TMPFILE file linked in, whose
  // writer closes it under its unnamed name: such files are remembered by
  // inode until their close.
  WatchEventKind created_kind(const WatchEvent& event) {
    if (event.is_folder) {
      return WatchEventKind::kCreated;
    }
    struct stat info {};
    if (::lstat((folder_ / event.name).c_str(), &info) != 0) {
      return WatchEventKind::kCreated;
    }
    if (S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1)) {
      return WatchEventKind::kLinked;
    }
    if (S_ISREG(info.st_mode)) {
      if (const auto closed = std::ranges::find(closed_unnamed_, info.st_ino);
          closed != closed_unnamed_.end()) {
        closed_unnamed_.erase(closed);
        return WatchEventKind::kLinked;  // complete before it was linked in
      }
      if (created_.size() >= kMostCreated) {
        created_.pop_front();
      }
      created_.emplace_back(info.st_ino, event.name);
    }
    return WatchEventKind::kCreated;
  }

  // "#" and digits, the name the kernel gives an O_TMPFILE file, when no
  // entry of that name stands in the folder.
  bool is_unnamed_file(const NativeName& name) const {
    if (name.size() < 2 || name[0] != '#' ||
        name.find_first_not_of("0123456789", 1) != NativeName::npos) {
      return false;
    }
    struct stat info {};
    return ::lstat((folder_ / name).c_str(), &info) != 0;
  }

  static ino_t inode_of_unnamed(const NativeName& name) {
    ino_t inode = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      inode = inode * 10 + static_cast<ino_t>(name[i] - '0');
    }
    return inode;
  }

  // The name a file of `inode` was created under, no longer remembered.
  std::optional<NativeName> take_created(ino_t inode) {
    const auto found = std::ranges::find(created_, inode, &Created::first);
    if (found == created_.end()) {
      return std::nullopt;
    }
    NativeName name = std::move(found->second);
    created_.erase(found);
    return name;
  }

  void forget_created(const NativeName& name) {
    std::erase_if(created_, [&](const Created& created) { return created.second == name; });
  }

  // A rename within the folder is a MOVED_FROM and a MOVED_TO with one
  // cookie, one just after the other (if in two reads).
  void remember_moved_from(std::uint32_t cookie, const NativeName& name) {
    if (moved_from_.size() >= kMostMovedFrom) {
      moved_from_.pop_front();
    }
    moved_from_.emplace_back(cookie, name);
  }

  NativeName take_moved_from(std::uint32_t cookie) {
    const auto found = std::ranges::find(moved_from_, cookie, &MovedFrom::first);
    if (found == moved_from_.end()) {
      return {};
    }
    NativeName name = std::move(found->second);
    moved_from_.erase(found);
    return name;
  }

  // Bounds on what is remembered for events that may never come.
  static constexpr std::size_t kMostCreated = 1024;
  static constexpr std::size_t kMostMovedFrom = 64;
  using Created = std::pair<ino_t, NativeName>;
  using MovedFrom = std::pair<std::uint32_t, NativeName>;

  Descriptor inotify_;
  Descriptor wake_;
  // By its path: an open descriptor would keep a deleted folder's inode, and
  // the kernel tells of the deletion only once the inode goes.
  std::filesystem::path folder_;
  bool gone_ = false;
  // Regular files created and not yet closed, oldest first.
  std::deque<Created> created_;
  // Names renamed away whose MOVED_TO has not come, oldest first.
  std::deque<MovedFrom> moved_from_;
  // Unnamed files closed before they were linked in, by inode.
  std::deque<ino_t> closed_unnamed_;
};

}  // namespace

OsResult<std::unique_ptr<FolderWatch>> LinuxPlatform::watch_folder(
    const std::filesystem::path& folder) {
  Descriptor inotify_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (inotify_fd.get() < 0) {
    const int code = errno;
    // EMFILE is the user's inotify limit unless the process has no
    // descriptor left at all.
    if (code == EMFILE && Descriptor(::eventfd(0, EFD_CLOEXEC)).get() >= 0) {
      return std::unexpected(OsError(code, ErrorKind::kWatchLimit));
    }
    return std::unexpected(OsError{code});
  }
  if (::inotify_add_watch(inotify_fd.get(), folder.c_str(), kWatchMask) < 0) {
    const int code = errno;
    // Here ENOSPC never means a full disk.
    return std::unexpected(code == ENOSPC ? OsError(code, ErrorKind::kWatchLimit) : OsError{code});
  }
  Descriptor wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (wake_fd.get() < 0) {
    return std::unexpected(OsError{errno});
  }
  // The descriptors pass to the watch, which closes them.
  return std::make_unique<InotifyWatch>(inotify_fd.release(), wake_fd.release(), folder);
}

}  // namespace tidex_lib::platform
