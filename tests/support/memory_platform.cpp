/*
 * Keeps a whole file system as a tree of heap nodes, and answers the platform calls by walking
 * that tree and returning errno values. A path goes through locate(), which hands walk() a cursor
 * at the root and gets back a Location of borrowed pointers; the call then checks it and changes
 * the tree. Changes to a folder's entries are queued for the watches on that folder, and a watch
 * takes its queue away in next(). Folder handles and watches refer to nodes rather than paths, so
 * they depend on a node keeping its address when it moves. Time is a plain value that now() and
 * wait() push forward.
 */
#include "support/memory_platform.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

namespace tidex_test {

namespace fs = std::filesystem;
using tidex_lib::platform::Attributes;
using tidex_lib::platform::DirEntry;
using tidex_lib::platform::EntryKind;
using tidex_lib::platform::Listing;
using tidex_lib::platform::LocalDate;
using tidex_lib::platform::OsError;
using tidex_lib::platform::WatchEvent;
using tidex_lib::platform::WatchEventKind;

enum class NodeType : std::uint8_t { kFile, kFolder, kLink };

// Each folder owns its children through unique_ptr, and the root is owned by the platform. Plain
// Node pointers elsewhere are borrowed. A node keeps its address when the vector around it grows
// or when it is renamed into another folder, which handles, watches and Locations rely on.
struct MemoryPlatform::Node {
  NodeType type = NodeType::kFolder;
  std::string data;  // a file's content or a link's target
  Clock::time_point modified;
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> children;  // in arrival order
  // Drawn from a process-wide counter at construction and kept through renames, so two nodes do
  // not share a number even when they belong to different platforms.
  std::uint64_t inode;
  std::uint64_t device = 1;
  // This default stands for the root alone; place() overwrites it for entries put into a folder.
  std::uint32_t owner = 1000;
  // What open handles hold: this node while it lives, null once it is gone.
  std::shared_ptr<Node*> self;

  Node(NodeType t, std::string d, Clock::time_point m)
      : type(t),
        data(std::move(d)),
        modified(m),
        inode(next_inode()),
        self(std::make_shared<Node*>(this)) {}

  static std::uint64_t next_inode() {
    // Static and atomic because platforms in one process share the count; the first node gets 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }

  tidex_lib::platform::FolderIdentity identity() const { return {device, inode, owner}; }

  // Takes the subtree apart level by level: a deep tree must not recurse.
  ~Node() {
    *self = nullptr;
    // The nodes below are moved into this flat list, so each one is destroyed with no children
    // left. For a chain a/b/c the list holds a, then b, then c, and the call depth stays the same
    // however deep the tree is.
    std::vector<std::unique_ptr<Node>> pending;
    for (auto& [name, child] : children) {
      pending.push_back(std::move(child));
    }
    while (!pending.empty()) {
      std::unique_ptr<Node> node = std::move(pending.back());
      pending.pop_back();
      for (auto& [name, child] : node->children) {
        pending.push_back(std::move(child));
      }
      // Needed, not just tidy: moving the children out leaves null pointers in the vector. Without
      // this the node's own destructor would put those nulls in its list and dereference them.
      node->children.clear();
    }
  }

  // A linear search for an exact, case-sensitive match. The first hit is the sole one, because
  // callers check that a name is free before they add an entry under it.
  Node* child(std::string_view name) const {
    for (const auto& [key, node] : children) {
      if (key == name) {
        return node.get();
      }
    }
    return nullptr;
  }

  // Takes the entry out and passes ownership to the caller, leaving the order of the others as it
  // was. A caller that drops the result destroys the entire subtree, which is how the remove calls
  // delete.
  std::unique_ptr<Node> detach(std::string_view name) {
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (it->first == name) {
        std::unique_ptr<Node> node = std::move(it->second);
        children.erase(it);
        return node;
      }
    }
    return nullptr;
  }

  // True when `other` is this node or lies below it.
  bool holds(const Node* other) const {
    // Starts with this node itself, so moving a folder directly into itself is caught as well as
    // moving it into something deeper. It uses a list instead of recursion for the same reason as
    // the destructor.
    std::vector<const Node*> pending{this};
    while (!pending.empty()) {
      const Node* node = pending.back();
      pending.pop_back();
      if (node == other) {
        return true;
      }
      for (const auto& [name, child] : node->children) {
        pending.push_back(child.get());
      }
    }
    return false;
  }
};

// The events of one watch, shared by the watch and the platform that fills
// it. `folder` is null once the folder has gone.
struct MemoryPlatform::WatchQueue {
  // Compared by address and not dereferenced through the queue. It must be cleared before the node
  // is freed, or a later node at the same address could be taken for the watched folder.
  const Node* folder = nullptr;
  std::vector<WatchEvent> events;
};

// Holds the one lasting strong reference to its queue; the platform keeps a weak one, so
// destroying the watch ends the delivery. It also keeps a reference to the platform, which must
// therefore outlive it.
class MemoryWatch : public tidex_lib::platform::FolderWatch {
 public:
  MemoryWatch(MemoryPlatform& os, std::shared_ptr<MemoryPlatform::WatchQueue> queue)
      : os_(os), queue_(std::move(queue)) {}

  tidex_lib::platform::OsResult<std::vector<WatchEvent>> next(
      std::optional<std::chrono::milliseconds> timeout) override {
    // The idle hook runs at most once per call, and is skipped when events are waiting or a wake
    // came first. Since the hook may change the tree, the queue is read after it.
    if (queue_->events.empty() && !woken_ && os_.watch_idle_) {
      os_.watch_idle_(timeout);
    }
    // Cleared after the hook, so a wake made before the call or during the hook is used up by this
    // call and does not cut the following one short.
    woken_ = false;
    // Takes the whole batch and leaves the queue empty, which also lets events be recorded again
    // after an overflow.
    return std::exchange(queue_->events, {});
  }
  void wake() override { woken_ = true; }

 private:
  MemoryPlatform& os_;
  std::shared_ptr<MemoryPlatform::WatchQueue> queue_;
  bool woken_ = false;
};

// Where a path leads: the folder holding its last component, that
// component's name, and the entry there (null when there is none). `parent`
// is null when the path ends in "/", "." or "..": `node` is then that folder.
struct MemoryPlatform::Location {
  // Both pointers are borrowed from the tree and hold until the entry they name is destroyed. At
  // least one is set: a null `node` comes with a `parent`, which is the folder where the free name
  // could be created.
  Node* parent = nullptr;
  std::string name;
  Node* node = nullptr;
};

// A folder handle: the node it opened while that lives.
class MemoryFolder final : public tidex_lib::platform::FolderHandle {
 public:
  // The identity is taken from the node at opening, while node() is looked up afresh at each call.
  // Sharing `self` rather than a plain pointer is what lets the handle notice that its folder was
  // destroyed.
  MemoryFolder(fs::path path, const MemoryPlatform::Node& node)
      : FolderHandle(std::move(path), node.identity()), node_(node.self) {}

  // Null once the folder is gone, so callers must test it before use.
  MemoryPlatform::Node* node() const { return *node_; }

 private:
  std::shared_ptr<MemoryPlatform::Node*> node_;
};

namespace {

// The 40th link of one lookup is still followed and the 41st gives ELOOP, because the count is
// lowered first and then tested for being below zero.
constexpr int kMaxLinks = 40;
// As the NUL is included, the longest path accepted is 4095 bytes.
constexpr std::size_t kPathMax = 4096;  // bytes, with the final NUL

using Node = MemoryPlatform::Node;

OsError error(int code) {
  return OsError{code};
}

// Puts a new entry, made by `user`, into `folder` on the folder's volume.
Node& place(Node& folder, std::string name, std::unique_ptr<Node> node, std::uint32_t user) {
  // Owner and volume are set here, not by whoever built the node, so new entries go through this
  // function. A rename must not, since the moved node has to keep its owner.
  node->owner = user;
  node->device = folder.device;
  // The reference is to the heap node, not to the vector slot, so it stays valid when the folder
  // gains more entries.
  return *folder.children.emplace_back(std::move(name), std::move(node)).second;
}

// The path as the kernel reads it: up to its first NUL.
std::string_view kernel_text(const fs::path& path) {
  // The view returned points into the path's own text, so the path must outlive it. With no NUL,
  // find() gives npos and substr() keeps the whole text.
  const std::string& text = path.native();
  return std::string_view(text).substr(0, text.find('\0'));
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b": the leading, doubled and trailing
// slashes leave nothing between `start` and `end`. Whether the path was absolute is lost here, so
// callers test for that themselves.
std::vector<std::string> components(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    if (end > start) {
      parts.emplace_back(text.substr(start, end - start));
    }
    // After the last part this steps one past the text's size, which ends the loop.
    start = end + 1;
  }
  return parts;
}

// One cursor is shared by reference with the nested walks of link targets, so a target's position
// carries over to the rest of the path. Nodes hold no pointer to their parent, and `ancestors` is
// what makes ".." possible.
struct Cursor {
  Node* folder;
  std::vector<Node*> ancestors;  // the folders above `folder`, outermost first
};

// Walks `text` from the cursor (from the root when it is absolute), leaving
// the cursor on the folder that holds the last component.
std::expected<MemoryPlatform::Location, OsError> walk(Node* root, Cursor& at, std::string_view text,
                                                      bool follow_last, int& links_left,
                                                      std::size_t name_limit) {
  using Location = MemoryPlatform::Location;
  // This also applies to an absolute link target met halfway through a path: the ancestors
  // gathered so far no longer describe the position and must go.
  if (text.starts_with('/')) {
    at.folder = root;
    at.ancestors.clear();
  }
  const std::vector<std::string> parts = components(text);
  if (parts.empty()) {
    return Location{nullptr, "/", at.folder};
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    const bool last = i + 1 == parts.size();
    if (name.size() > name_limit) {
      return std::unexpected(error(ENAMETOOLONG));
    }
    if (name == "." || name == "..") {
      // At the root there are no ancestors and ".." stays where it is, so "/../a" leads to "/a".
      if (name == ".." && !at.ancestors.empty()) {
        at.folder = at.ancestors.back();
        at.ancestors.pop_back();
      }
      if (last) {
        return Location{nullptr, name, at.folder};
      }
      continue;
    }
    Node* child = at.folder->child(name);
    // A missing last component is a success with a null node, which is how the creating calls find
    // the folder and the free name. A missing component before it is an error.
    if (child == nullptr) {
      if (last) {
        return Location{at.folder, name, nullptr};
      }
      return std::unexpected(error(ENOENT));
    }
    // Links in the middle of a path are followed in any case; `follow_last` decides for the final
    // one.
    if (child->type == NodeType::kLink && (!last || follow_last)) {
      // The count is shared with nested walks, so it covers the whole lookup. It also bounds the
      // recursion when links point at each other.
      if (--links_left < 0) {
        return std::unexpected(error(ELOOP));
      }
      // An empty target would otherwise split into no parts and resolve to the link's own folder.
      if (child->data.empty()) {
        return std::unexpected(error(ENOENT));
      }
      // The cursor still stands on the folder holding the link, so a relative target is resolved
      // from there.
      auto target = walk(root, at, child->data, true, links_left, name_limit);
      if (!target) {
        return target;
      }
      // A followed link that leads nowhere fails even as the last component. Creating calls that
      // follow links therefore report ENOENT and do not make the target.
      if (target->node == nullptr) {
        return std::unexpected(error(ENOENT));
      }
      // The result names the target's folder and name, not those of the link.
      if (last) {
        return target;
      }
      if (target->parent == nullptr) {
        continue;  // the cursor already stands on that folder
      }
      // The nested walk stopped at the folder holding the target, so the step down below is still
      // due. That makes ".." go to the target's real parent: with /a/l linking to /x/y, "/a/l/.."
      // is /x.
      child = target->node;
    } else if (last) {
      return Location{at.folder, name, child};
    }
    // More components follow at this point, so a file here cannot be passed through.
    if (child->type != NodeType::kFolder) {
      return std::unexpected(error(ENOTDIR));
    }
    at.ancestors.push_back(at.folder);
    at.folder = child;
  }
  return Location{nullptr, ".", at.folder};  // not reached: the last part returns
}

// A listing of the names a folder held when it was opened.
class MemoryListing : public Listing {
 public:
  explicit MemoryListing(std::vector<DirEntry> entries) : entries_(std::move(entries)) {}

  tidex_lib::platform::OsResult<std::optional<DirEntry>> next() override {
    // Once the entries are used up, each further call returns an empty optional, not an error.
    if (delivered_ >= std::ssize(entries_)) {
      return std::optional<DirEntry>();
    }
    return std::optional<DirEntry>(entries_[static_cast<std::size_t>(delivered_++)]);
  }

 private:
  std::vector<DirEntry> entries_;
  int delivered_ = 0;
};

// Owner, volume, inode and time are left out, so a snapshot shows no difference when only those
// change.
std::string describe(const Node& node) {
  switch (node.type) {
    case NodeType::kFolder:
      return "dir";
    case NodeType::kFile:
      return "file:" + node.data;
    case NodeType::kLink:
      return "link:" + node.data;
  }
  return "other";
}

// 2024-05-01 09:00:00 UTC: an ordinary working day.
constexpr auto kDefaultStart =
    std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{9};

}  // namespace

MemoryPlatform::MemoryPlatform(fs::path desktop, fs::path trash)
    : root_(std::make_unique<Node>(NodeType::kFolder, std::string(), kDefaultStart)),
      desktop_(desktop),
      trash_(std::move(trash)),
      now_(kDefaultStart) {
  // The root must exist by now because these go through the normal path lookup. The second call
  // uses the member, as the `trash` parameter has already been moved from.
  add_folder(desktop);
  add_folder(trash_);
}

// Defined here, where Node is a complete type, as destroying unique_ptr<Node> requires.
MemoryPlatform::~MemoryPlatform() = default;

auto MemoryPlatform::locate(const fs::path& path, bool follow_last) const -> OsResult<Location> {
  const std::string_view text = kernel_text(path);
  if (text.empty()) {
    return std::unexpected(error(ENOENT));
  }
  if (text.size() >= kPathMax) {
    return std::unexpected(error(ENAMETOOLONG));
  }
  // Each lookup starts at the root, so there is no current folder: "a/b" and "/a/b" lead to the
  // same entry.
  Cursor at{root_.get(), {}};
  int links_left = kMaxLinks;
  return walk(root_.get(), at, text, follow_last, links_left, name_limit_);
}

auto MemoryPlatform::locate_entry(const fs::path& path, bool follow_last) const
    -> OsResult<Location> {
  auto spot = locate(path, follow_last);
  if (spot && spot->node == nullptr) {
    return std::unexpected(error(ENOENT));
  }
  return spot;
}

bool MemoryPlatform::add(const fs::path& path, std::unique_ptr<Node> node) {
  const std::vector<std::string> parts = components(kernel_text(path));
  if (parts.empty()) {
    return false;
  }
  // Keeps the path absolute or relative as given while the prefixes are built up again part by
  // part.
  fs::path parent = kernel_text(path).starts_with('/') ? fs::path("/") : fs::path();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    parent /= parts[i];
    // Links are followed for parents, so an entry can be built below a linked folder. The shorter
    // prefixes exist by this time, and a null node here means that just this one folder is
    // missing.
    auto here = locate(parent, true);
    if (!here) {
      return false;
    }
    if (here->node == nullptr) {
      place(*here->parent, here->name,
            std::make_unique<Node>(NodeType::kFolder, std::string(), now_), user_);
      notify(here->parent, WatchEventKind::kCreated, here->name, true);
    } else if (here->node->type != NodeType::kFolder) {
      return false;
    }
  }
  // The last component is not followed: a link standing there counts as taken, even when it leads
  // nowhere. A null parent means the path ended in "." or "..".
  auto spot = locate(path, false);
  if (!spot || spot->node != nullptr || spot->parent == nullptr) {
    return false;
  }
  // Read before the node is moved into the tree, as `node` is null afterwards and the events below
  // depend on the type.
  const NodeType type = node->type;
  place(*spot->parent, spot->name, std::move(node), user_);
  if (type == NodeType::kLink) {
    notify(spot->parent, WatchEventKind::kLinked, spot->name, false);
  } else {
    notify(spot->parent, WatchEventKind::kCreated, spot->name, type == NodeType::kFolder);
    if (type == NodeType::kFile) {
      notify(spot->parent, WatchEventKind::kWritten, spot->name, false);
    }
  }
  return true;
}

// Takes the time from now_ directly and not through now(), so building a tree does not advance the
// clock.
bool MemoryPlatform::add_file(const fs::path& path, std::string content) {
  return add(path, std::make_unique<Node>(NodeType::kFile, std::move(content), now_));
}

bool MemoryPlatform::add_folder(const fs::path& path) {
  return add(path, std::make_unique<Node>(NodeType::kFolder, std::string(), now_));
}

bool MemoryPlatform::add_link(const fs::path& path, std::string target) {
  return add(path, std::make_unique<Node>(NodeType::kLink, std::move(target), now_));
}

bool MemoryPlatform::set_modified(const fs::path& path, Clock::time_point when) {
  auto spot = locate(path, true);
  if (!spot || spot->node == nullptr) {
    return false;
  }
  // Apart from a node's creation this is the one place that sets the time; adding or removing
  // entries leaves the folder's own time unchanged.
  spot->node->modified = when;
  return true;
}

bool MemoryPlatform::set_owner(const fs::path& path, std::uint32_t owner) {
  auto spot = locate(path, false);
  if (!spot || spot->node == nullptr) {
    return false;
  }
  spot->node->owner = owner;
  return true;
}

bool MemoryPlatform::set_device(const fs::path& path, std::uint64_t device) {
  auto spot = locate(path, false);
  if (!spot || spot->node == nullptr || spot->node->type != NodeType::kFolder) {
    return false;
  }
  // Marks the folder itself and nothing already inside it. If /a holds b and /a is put on volume
  // 2, b stays on volume 1, and opening b as a target folder of /a is refused as another volume.
  spot->node->device = device;
  return true;
}

std::map<std::string, std::string> MemoryPlatform::snapshot(const fs::path& root) const {
  std::map<std::string, std::string> tree;
  auto top = locate(root, true);
  if (!top || top->node == nullptr || top->node->type != NodeType::kFolder) {
    return tree;
  }
  std::vector<std::pair<std::string, const Node*>> pending{{std::string(), top->node}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back() destroys the element on the next line. The order
    // of the walk does not matter, since the map sorts the paths.
    const auto [prefix, folder] = pending.back();
    pending.pop_back();
    for (const auto& [name, child] : folder->children) {
      const std::string relative = prefix.empty() ? name : prefix + "/" + name;
      tree[relative] = describe(*child);
      if (child->type == NodeType::kFolder) {
        pending.emplace_back(relative, child.get());
      }
    }
  }
  return tree;
}

std::optional<fs::path> MemoryPlatform::desktop_path() {
  if (!desktop_) {
    return std::nullopt;
  }
  auto spot = locate(*desktop_, true);
  if (!spot || spot->node == nullptr || spot->node->type != NodeType::kFolder) {
    return std::nullopt;
  }
  // The path is returned as it was set, not with its links resolved.
  return desktop_;
}

auto MemoryPlatform::list(const fs::path& folder) -> OsResult<std::unique_ptr<Listing>> {
  auto spot = locate_entry(folder, true);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  if (spot->node->type != NodeType::kFolder) {
    return std::unexpected(error(ENOTDIR));
  }
  // The names are copied first, so the listing is fixed once made: later changes to the folder do
  // not reach it.
  std::vector<std::string> names;
  for (const auto& [name, child] : spot->node->children) {
    names.push_back(name);
  }
  if (listing_order_) {
    names = listing_order_(folder, std::move(names));
  }
  std::vector<DirEntry> entries;
  // Kinds are looked up after the ordering hook has run. A name the hook invented finds no child
  // and goes out with no kind, as a link does.
  for (std::string& name : names) {
    std::optional<EntryKind> kind;  // a link's kind needs a read, as with d_type
    if (const Node* child = spot->node->child(name); child != nullptr) {
      if (child->type == NodeType::kFile) {
        kind = EntryKind::kFile;
      } else if (child->type == NodeType::kFolder) {
        kind = EntryKind::kFolder;
      }
    }
    entries.push_back(DirEntry{std::move(name), kind});
  }
  return std::make_unique<MemoryListing>(std::move(entries));
}

// Links are followed, so the kind and time are the target's, and a link that leads nowhere gives
// ENOENT.
auto MemoryPlatform::attributes(const fs::path& path) -> OsResult<Attributes> {
  auto spot = locate_entry(path, true);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  const EntryKind kind =
      spot->node->type == NodeType::kFolder ? EntryKind::kFolder : EntryKind::kFile;
  return Attributes{kind, spot->node->modified};
}

// A link counts as existing even when its target does not. Lookup errors such as ELOOP or ENOTDIR
// in an earlier component come out as false.
bool MemoryPlatform::entry_exists(const fs::path& path) {
  auto spot = locate(path, false);
  return spot && spot->node != nullptr;
}

auto MemoryPlatform::same_file(const fs::path& a, const fs::path& b) -> OsResult<bool> {
  auto first = locate(a, true);
  if (!first) {
    return std::unexpected(first.error());
  }
  auto second = locate(b, true);
  if (!second) {
    return std::unexpected(second.error());
  }
  if (first->node == nullptr || second->node == nullptr) {
    return std::unexpected(error(ENOENT));
  }
  // An entry has one node however it is reached, so comparing addresses also matches a path
  // through links with the direct one.
  return first->node == second->node;
}

auto MemoryPlatform::check_entry_name(tidex_lib::platform::NativeNameView name) -> OsResult<void> {
  // The length 2 is given because a string_view made from the plain literal would stop at the NUL
  // and look for "/" alone.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::unexpected(error(EINVAL));
  }
  return {};
}

std::optional<std::size_t> MemoryPlatform::name_limit(const fs::path& folder) {
  auto spot = locate(folder, true);
  if (!spot || spot->node == nullptr) {
    return std::nullopt;
  }
  return name_limit_;
}

// All the checks come before the first change, so a failed rename leaves the tree and the watches
// untouched. When several reasons apply, their order decides the errno. Neither last component is
// followed, so a link is renamed as itself.
auto MemoryPlatform::rename_no_replace(const fs::path& from, const fs::path& to) -> OsResult<void> {
  auto source = locate_entry(from, false);
  if (!source) {
    return std::unexpected(source.error());
  }
  auto target = locate(to, false);
  if (!target) {
    return std::unexpected(target.error());
  }
  // An entry renamed to its own present name lands here too, and fails with EEXIST.
  if (target->node != nullptr) {
    return std::unexpected(error(EEXIST));
  }
  if (source->parent == nullptr) {
    return std::unexpected(error(EBUSY));
  }
  // `target->parent` cannot be null here: a path without a parent comes with a node, which the
  // EEXIST check has already turned away.
  if (source->node->holds(target->parent)) {
    return std::unexpected(error(EINVAL));  // a folder into itself
  }
  if (source->parent->device != target->parent->device) {
    return std::unexpected(error(EXDEV));
  }
  // The Location pointers stay good after this, as the folders are not moved in memory;
  // `source->node` is now owned by `node`.
  std::unique_ptr<Node> node = source->parent->detach(source->name);
  const bool is_folder = node->type == NodeType::kFolder;
  // Ends watches on the moved entry itself. Watches on folders inside it go on, since those nodes
  // do not change.
  notify_gone(node.get());
  notify(source->parent, WatchEventKind::kRemoved, source->name, is_folder);
  // Appended directly, not through place(), so the entry keeps its owner and volume. It goes to
  // the end of the arrival order even when it stays in the same folder.
  target->parent->children.emplace_back(target->name, std::move(node));
  // Renamed within one folder: the event names where it came from.
  queue_event(target->parent,
              {WatchEventKind::kMovedIn, std::string(target->name), is_folder,
               source->parent == target->parent ? std::string(source->name) : std::string()});
  return {};
}

auto MemoryPlatform::open_folder(const fs::path& path)
    -> OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> {
  auto spot = locate_entry(path, true);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  if (spot->node->type != NodeType::kFolder) {
    return std::unexpected(error(ENOTDIR));
  }
  return std::make_unique<MemoryFolder>(path, *spot->node);
}

auto MemoryPlatform::open_target_folder(const tidex_lib::platform::FolderHandle& parent,
                                        tidex_lib::platform::NativeNameView name, bool create)
    -> OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> {
  // The cast is unchecked, so the handle must be one that this kind of platform opened.
  Node* folder = static_cast<const MemoryFolder&>(parent).node();
  if (folder == nullptr) {
    return std::unexpected(error(ENOENT));
  }
  if (!check_entry_name(name)) {
    return std::unexpected(error(EINVAL));
  }
  using tidex_lib::platform::ErrorKind;
  // Adds an ErrorKind to the errno, so the caller can tell why an existing entry was turned down.
  const auto refused = [](int code, ErrorKind kind) {
    return std::unexpected(OsError(code, kind));
  };
  // Looked up directly in the folder and not through walk(), so a link is seen as a link and can
  // be refused below.
  Node* target = folder->child(name);
  if (target == nullptr) {
    if (!create) {
      return std::unexpected(error(ENOENT));
    }
    // The new folder takes the parent's volume and the current user's id, then goes through the
    // same checks as one that was already there.
    target = &place(*folder, std::string(name),
                    std::make_unique<Node>(NodeType::kFolder, std::string(), now_), user_);
    notify(folder, WatchEventKind::kCreated, name, true);
  }
  if (target->type == NodeType::kLink) {
    return refused(ELOOP, ErrorKind::kTargetIsLink);
  }
  if (target->type != NodeType::kFolder) {
    return refused(ENOTDIR, ErrorKind::kTargetNotFolder);
  }
  // The volume is compared with the parent node as it is now, while the owner below is compared
  // with the identity kept in the handle.
  if (target->device != folder->device) {
    return refused(EXDEV, ErrorKind::kTargetOtherVolume);
  }
  if (target->owner != parent.identity().owner) {
    return refused(EPERM, ErrorKind::kTargetOtherOwner);
  }
  return std::make_unique<MemoryFolder>(parent.path() / name, *target);
}

auto MemoryPlatform::rename_at(const tidex_lib::platform::FolderHandle& from_folder,
                               tidex_lib::platform::NativeNameView from,
                               const tidex_lib::platform::FolderHandle& to_folder,
                               tidex_lib::platform::NativeNameView to) -> OsResult<void> {
  // Working from handles means that renaming the folders in the meantime does not matter: the
  // nodes are reached without looking up a path.
  Node* source_folder = static_cast<const MemoryFolder&>(from_folder).node();
  Node* target_folder = static_cast<const MemoryFolder&>(to_folder).node();
  if (source_folder == nullptr || target_folder == nullptr) {
    return std::unexpected(error(ENOENT));
  }
  if (!check_entry_name(from) || !check_entry_name(to)) {
    return std::unexpected(error(EINVAL));
  }
  const Node* source = source_folder->child(from);
  if (source == nullptr) {
    return std::unexpected(error(ENOENT));
  }
  // Tested before anything moves, so an existing entry is not replaced.
  if (target_folder->child(to) != nullptr) {
    return std::unexpected(error(EEXIST));
  }
  if (source->holds(target_folder)) {
    return std::unexpected(error(EINVAL));  // a folder into itself
  }
  if (source_folder->device != target_folder->device) {
    return std::unexpected(error(EXDEV));
  }
  std::unique_ptr<Node> node = source_folder->detach(from);
  const bool is_folder = node->type == NodeType::kFolder;
  // The node is already detached but still alive in `node`, and its address is what the watches
  // are matched by.
  notify_gone(node.get());
  notify(source_folder, WatchEventKind::kRemoved, from, is_folder);
  target_folder->children.emplace_back(std::string(to), std::move(node));
  notify(target_folder, WatchEventKind::kMovedIn, to, is_folder);
  return {};
}

auto MemoryPlatform::create_folder(const fs::path& path) -> OsResult<void> {
  auto spot = locate(path, false);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  // A link under this name gives EEXIST whether or not it leads anywhere, because it is not
  // followed. Paths ending in "/", "." or ".." already name a folder and give the same error.
  if (spot->node != nullptr || spot->parent == nullptr) {
    return std::unexpected(error(EEXIST));
  }
  place(*spot->parent, spot->name, std::make_unique<Node>(NodeType::kFolder, std::string(), now_),
        user_);
  notify(spot->parent, WatchEventKind::kCreated, spot->name, true);
  return {};
}

auto MemoryPlatform::create_folders(const fs::path& path) -> OsResult<void> {
  const std::string_view text = kernel_text(path);
  fs::path prefix = text.starts_with('/') ? fs::path("/") : fs::path();
  for (const std::string& part : components(text)) {
    prefix /= part;
    // Each prefix is resolved anew with links followed, so existing folders and links to folders
    // are passed through. Folders made before a later part fails stay in place.
    auto spot = locate(prefix, true);
    if (!spot) {
      return std::unexpected(spot.error());
    }
    if (spot->node == nullptr) {
      place(*spot->parent, spot->name,
            std::make_unique<Node>(NodeType::kFolder, std::string(), now_), user_);
      notify(spot->parent, WatchEventKind::kCreated, spot->name, true);
    } else if (spot->node->type != NodeType::kFolder) {
      return std::unexpected(error(ENOTDIR));
    }
  }
  return {};
}

auto MemoryPlatform::remove_file(const fs::path& path) -> OsResult<void> {
  auto spot = locate_entry(path, false);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  // A link to a folder is removed as a link, since the lookup did not follow it; a real folder is
  // refused even when it is empty.
  if (spot->parent == nullptr || spot->node->type == NodeType::kFolder) {
    return std::unexpected(error(EISDIR));
  }
  // Dropping the result destroys the node, so `spot->node` must not be used after this; the parent
  // and name still may.
  spot->parent->detach(spot->name);
  notify(spot->parent, WatchEventKind::kRemoved, spot->name, false);
  return {};
}

auto MemoryPlatform::remove_folder(const fs::path& path) -> OsResult<void> {
  auto spot = locate_entry(path, false);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  if (spot->parent == nullptr) {
    // With no parent, the name tells how the path ended: "/" is the root and gives EBUSY, while
    // "." and ".." give EINVAL.
    return std::unexpected(error(spot->name == "/" ? EBUSY : EINVAL));
  }
  if (spot->node->type == NodeType::kFile) {
    return std::unexpected(error(ENOTDIR));
  }
  if (spot->node->type == NodeType::kFolder && !spot->node->children.empty()) {
    return std::unexpected(error(ENOTEMPTY));
  }
  // Read now because detaching the entry frees the node.
  const bool is_folder = spot->node->type == NodeType::kFolder;
  // Must come before the detach, so that no queue is left holding the address of a freed node.
  notify_gone(spot->node);
  spot->parent->detach(spot->name);  // a folder, or a link removed as a link
  notify(spot->parent, WatchEventKind::kRemoved, spot->name, is_folder);
  return {};
}

// Returns the time from before the step: with the default tick, the first call gives the start and
// the second gives 1 ms later.
MemoryPlatform::Clock::time_point MemoryPlatform::now() {
  const Clock::time_point now = now_;
  now_ += tick_;
  return now;
}

LocalDate MemoryPlatform::local_date(Clock::time_point when) {
  // Local time is UTC here. floor() rounds towards the past, so a time before 1970 still falls on
  // its own day, where truncation would give the day after.
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(when)};
  return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
          static_cast<int>(static_cast<unsigned>(day.day()))};
}

MemoryPlatform::Clock::time_point MemoryPlatform::start_of_local_day(Clock::time_point when) {
  return std::chrono::floor<std::chrono::days>(when);
}

void MemoryPlatform::wait(std::chrono::microseconds duration) {
  now_ += duration;
}

auto MemoryPlatform::empty_trash(tidex_lib::RunContext& run)
    -> OsResult<tidex_lib::platform::EmptiedTrash> {
  auto spot = locate(trash_, true);
  // A missing trash folder is an empty one: the run is finished with zero steps and the call
  // succeeds.
  if (!spot || spot->node == nullptr || spot->node->type != NodeType::kFolder) {
    tidex_lib::RunTracker(run, 0).finish();
    return tidex_lib::platform::EmptiedTrash{0, {}};
  }
  auto& entries = spot->node->children;
  // The total is taken before the loop shrinks the folder, and one step is one direct entry,
  // however much lies below it.
  tidex_lib::RunTracker tracker(run, entries.size());
  std::uint64_t bytes = 0;
  // One entry of the trash at a time, whole: a stop leaves the others.
  while (!entries.empty() && !tracker.stop_here()) {
    // Takes the oldest entry and adds up its sizes before the erase destroys it. If the run is
    // stopped, the bytes returned cover just the entries already removed.
    std::vector<const Node*> pending{entries.begin()->second.get()};
    while (!pending.empty()) {
      const Node* node = pending.back();
      pending.pop_back();
      if (node->type != NodeType::kFolder) {
        bytes += node->data.size();
      }
      for (const auto& [name, child] : node->children) {
        pending.push_back(child.get());
      }
    }
    entries.erase(entries.begin());
    tracker.step();
  }
  tracker.finish();
  return tidex_lib::platform::EmptiedTrash{bytes, {}};
}

auto MemoryPlatform::measure_trash() -> OsResult<tidex_lib::platform::TrashSize> {
  tidex_lib::platform::TrashSize size;
  auto spot = locate(trash_, true);
  if (!spot || spot->node == nullptr || spot->node->type != NodeType::kFolder) {
    return size;
  }
  // Items are counted at the top level and bytes over the whole tree. A 3-byte file beside a
  // folder holding a 5-byte file gives 2 items and 8 bytes.
  size.items = spot->node->children.size();
  std::vector<const Node*> pending{spot->node};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (node->type != NodeType::kFolder) {
      size.bytes += node->data.size();
    }
    for (const auto& [name, child] : node->children) {
      pending.push_back(child.get());
    }
  }
  return size;
}

namespace {

// A file's content as it was when it was opened.
class MemoryFile : public tidex_lib::platform::ReadableFile {
 public:
  explicit MemoryFile(std::string content) : content_(std::move(content)) {}
  std::uint64_t size() const override { return content_.size(); }
  tidex_lib::platform::OsResult<std::size_t> read(std::span<std::byte> buffer) override {
    // `at_` does not pass the content's size, so the subtraction cannot wrap. Reading 10 bytes
    // with a 4-byte buffer returns 4, 4, 2 and then 0, which marks the end.
    const std::size_t n = std::min(buffer.size(), content_.size() - at_);
    std::memcpy(buffer.data(), content_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string content_;
  std::size_t at_ = 0;
};

}  // namespace

auto MemoryPlatform::open_for_reading(const fs::path& path)
    -> OsResult<std::unique_ptr<tidex_lib::platform::ReadableFile>> {
  auto spot = locate_entry(path, true);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  if (spot->node->type == NodeType::kFolder) {
    return std::unexpected(error(EISDIR));
  }
  // The content is copied into the reader, so removing the file later does not disturb it.
  return std::make_unique<MemoryFile>(spot->node->data);
}

auto MemoryPlatform::watch_folder(const fs::path& folder)
    -> OsResult<std::unique_ptr<tidex_lib::platform::FolderWatch>> {
  auto spot = locate_entry(folder, true);
  if (!spot) {
    return std::unexpected(spot.error());
  }
  if (spot->node->type != NodeType::kFolder) {
    return std::unexpected(error(ENOTDIR));
  }
  auto queue = std::make_shared<WatchQueue>();
  queue->folder = spot->node;
  // Queues of destroyed watches are dropped here, so the list does not keep growing as watches
  // come and go.
  std::erase_if(watches_, [](const std::weak_ptr<WatchQueue>& watch) { return watch.expired(); });
  // Stored as a weak reference, so the platform does not keep a closed watch's queue alive.
  watches_.push_back(queue);
  return std::make_unique<MemoryWatch>(*this, std::move(queue));
}

// A folder that cannot be resolved is ignored without an error. The event passes through the same
// queue limit as real changes.
void MemoryPlatform::emit_watch_event(const fs::path& folder, WatchEvent event) {
  auto spot = locate(folder, true);
  if (spot && spot->node != nullptr) {
    queue_event(spot->node, std::move(event));
  }
}

void MemoryPlatform::notify(const Node* folder, WatchEventKind kind, std::string_view name,
                            bool is_folder) {
  queue_event(folder, {kind, std::string(name), is_folder});
}

void MemoryPlatform::queue_event(const Node* folder, const WatchEvent& event) {
  for (const std::weak_ptr<WatchQueue>& weak : watches_) {
    const std::shared_ptr<WatchQueue> queue = weak.lock();
    if (!queue || queue->folder != folder) {
      continue;
    }
    if (!queue->events.empty() && queue->events.back().kind == WatchEventKind::kOverflow) {
      continue;  // lost until the queue is read
    }
    // The overflow mark comes on top of the capacity. With a capacity of 2, the third event is
    // replaced by kOverflow as a third entry, and the fourth is dropped by the check above.
    if (queue->events.size() >= watch_capacity_) {
      queue->events.push_back({WatchEventKind::kOverflow, {}, false});
      continue;
    }
    queue->events.push_back(event);
  }
}

void MemoryPlatform::notify_gone(const Node* node) {
  for (const std::weak_ptr<WatchQueue>& weak : watches_) {
    const std::shared_ptr<WatchQueue> queue = weak.lock();
    if (queue && queue->folder == node) {
      // Added without regard to the capacity or an earlier overflow, so the end of the watch is
      // reported even on a full queue.
      queue->events.push_back({WatchEventKind::kFolderGone, {}, false});
      // With no folder left to match, nothing more is queued, but what is already there can still
      // be read with next().
      queue->folder = nullptr;
    }
  }
}

}  // namespace tidex_test
