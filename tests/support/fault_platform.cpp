/*
 * Puts one gate, enter(), in front of a wrapped platform. An override first passes its call kind
 * and paths to that gate, which counts the call, runs the matching hooks and picks an error; the
 * override then either returns that error or forwards its arguments unchanged. Listings, watches
 * and opened files come back in wrappers that hold a reference to the same FaultPlatform, so their
 * later fetches and reads share its counts and rules. Rules are added with fail() and before() and
 * stay for the life of the object, so a test adds them ahead of the calls they are meant to
 * select.
 */
#include "support/fault_platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tidex_test {

namespace fs = std::filesystem;
using tidex_lib::platform::Attributes;
using tidex_lib::platform::DirEntry;
using tidex_lib::platform::EmptiedTrash;
using tidex_lib::platform::FolderWatch;
using tidex_lib::platform::Listing;
using tidex_lib::platform::LocalDate;
using tidex_lib::platform::NativeNameView;
using tidex_lib::platform::WatchEvent;

// A listing of the wrapped platform whose every fetch passes through the
// wrapper's faults and hooks first.
class FaultPlatform::WrappedListing : public Listing {
 public:
  // Keeps its own copy of the folder, since the listing may outlive the path the caller gave to
  // list(), and each fetch needs it to match rules.
  WrappedListing(FaultPlatform& owner, fs::path folder, std::unique_ptr<Listing> inner)
      : owner_(owner), folder_(std::move(folder)), inner_(std::move(inner)) {}

  // The fetch that finds the end passes the gate too: reading a folder of two entries to its end
  // makes three kNext calls. A fault returns before the inner listing is asked, so that listing
  // does not advance.
  OsResult<std::optional<DirEntry>> next() override {
    if (auto error = owner_.enter(Call::kNext, folder_)) {
      return std::unexpected(*error);
    }
    return inner_->next();
  }

 private:
  FaultPlatform& owner_;
  fs::path folder_;
  std::unique_ptr<Listing> inner_;
};

// A watch of the wrapped platform whose every read passes through the
// wrapper's faults and hooks first.
class FaultPlatform::WrappedWatch : public FolderWatch {
 public:
  WrappedWatch(FaultPlatform& owner, fs::path folder, std::unique_ptr<FolderWatch> inner)
      : owner_(owner), folder_(std::move(folder)), inner_(std::move(inner)) {}

  // A fault returns at once, without waiting for the timeout or reading from the inner watch.
  OsResult<std::vector<WatchEvent>> next(
      std::optional<std::chrono::milliseconds> timeout) override {
    if (auto error = owner_.enter(Call::kWatchNext, folder_)) {
      return std::unexpected(*error);
    }
    return inner_->next(timeout);
  }
  // From any thread: touches nothing of the wrapper's.
  void wake() override { inner_->wake(); }

 private:
  FaultPlatform& owner_;
  fs::path folder_;
  std::unique_ptr<FolderWatch> inner_;
};

// Has no default case, so a compiler that checks switches over enums can point out a kind added to
// Call but not sorted here. The return after the switch serves only values outside the
// enumerators.
bool FaultPlatform::can_fail(Call call) {
  switch (call) {
    case Call::kList:
    case Call::kNext:
    case Call::kAttributes:
    case Call::kSameFile:
    case Call::kCheckEntryName:
    case Call::kRename:
    case Call::kCreateFolder:
    case Call::kCreateFolders:
    case Call::kRemoveFile:
    case Call::kRemoveFolder:
    case Call::kWatchFolder:
    case Call::kWatchNext:
    case Call::kEmptyTrash:
    case Call::kOpenFolder:
    case Call::kOpenTargetFolder:
    case Call::kMeasureTrash:
    case Call::kOpenForReading:
    case Call::kRead:
      return true;
    case Call::kDesktopPath:
    case Call::kEntryExists:
    case Call::kNameLimit:
    case Call::kNow:
    case Call::kLocalDate:
    case Call::kStartOfLocalDay:
    case Call::kWait:
      return false;
  }
  return false;
}

FaultPlatform::FaultPlatform(tidex_lib::platform::Platform& inner) : inner_(inner) {}

FaultPlatform::~FaultPlatform() = default;

void FaultPlatform::fail(Calls which, OsError error) {
  // Checked when the rule is added, which is why the overrides without an OsResult can ignore what
  // enter() returns: no rule with an error ever exists for their kinds.
  if (!can_fail(which.call)) {
    // A fault the call could not report would silently test nothing.
    std::fprintf(stderr, "FaultPlatform: call kind %d cannot fail\n", static_cast<int>(which.call));
    std::abort();
  }
  rules_.push_back(Rule{std::move(which), error, {}, 0});
}

void FaultPlatform::before(Calls which, Hook hook) {
  rules_.push_back(Rule{std::move(which), std::nullopt, std::move(hook), 0});
}

// Looks the kind up without inserting it, so a kind never called gives 0. Calls that ended in an
// injected error are included, because enter() counts before it looks at the rules.
int FaultPlatform::calls(Call call) const {
  const auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

std::optional<FaultPlatform::OsError> FaultPlatform::enter(Call call, const fs::path& path,
                                                           const fs::path& other) {
  // The count is raised before any hook runs and fixed in `info`, so calls made by a hook get
  // later numbers and do not change the one seen here. Both paths are references, valid only while
  // the hook runs; a hook that needs them later must copy them.
  const CallInfo info{call, ++counts_[call], path, other};
  std::optional<OsError> failure;
  // By index, and only the rules there were when the call came: a hook may
  // add rules (and so move the vector) or make calls of its own.
  const std::size_t rule_count = rules_.size();
  for (std::size_t i = 0; i < rule_count; ++i) {
    Rule& rule = rules_[i];
    // Only the first path is compared, never `other`: a rule on a rename's destination selects
    // nothing. The comparison is by path text, so "a/./b" does not match a rule for "a/b".
    if (rule.which.call != call || (rule.which.path && *rule.which.path != path)) {
      continue;
    }
    // Raised before the nth test and before the hook. With nth 3 the first two matching calls give
    // 1 and 2 and pass by, the third is selected, and the fourth gives 4 and passes again. A hook
    // for a single nth that makes the same call itself is therefore not selected a second time.
    ++rule.matched;
    if (rule.which.nth != 0 && rule.matched != rule.which.nth) {
      continue;
    }
    if (rule.hook) {
      // Runs a copy: if the hook adds a rule, the vector may reallocate and destroy the stored
      // function while it is still running. For the same reason `rule` must not be used after this
      // call.
      const Hook hook = rule.hook;
      hook(info);
    } else if (!failure) {
      // Only the first fault sets the error, but the loop goes on, so hooks added after that fault
      // still run and later rules still count this call.
      failure = rule.error;
    }
  }
  return failure;
}

std::optional<fs::path> FaultPlatform::desktop_path() {
  // The result is dropped on purpose; the call is only counted and shown to hooks.
  enter(Call::kDesktopPath);
  return inner_.desktop_path();
}

auto FaultPlatform::list(const fs::path& folder) -> OsResult<std::unique_ptr<Listing>> {
  if (auto error = enter(Call::kList, folder)) {
    return std::unexpected(*error);
  }
  auto listing = inner_.list(folder);
  if (!listing) {
    return listing;
  }
  // Only a successfully opened listing is wrapped; an error from the inner platform is passed on
  // as it came.
  return std::make_unique<WrappedListing>(*this, folder, std::move(*listing));
}

auto FaultPlatform::attributes(const fs::path& path) -> OsResult<Attributes> {
  if (auto error = enter(Call::kAttributes, path)) {
    return std::unexpected(*error);
  }
  return inner_.attributes(path);
}

bool FaultPlatform::entry_exists(const fs::path& path) {
  enter(Call::kEntryExists, path);
  // Asked after the hooks, so an entry that a hook creates or removes is already reflected in the
  // answer.
  return inner_.entry_exists(path);
}

auto FaultPlatform::same_file(const fs::path& a, const fs::path& b) -> OsResult<bool> {
  if (auto error = enter(Call::kSameFile, a, b)) {
    return std::unexpected(*error);
  }
  return inner_.same_file(a, b);
}

auto FaultPlatform::check_entry_name(NativeNameView name) -> OsResult<void> {
  // The temporary path lives until enter() has returned, which covers every hook that sees it.
  if (auto error = enter(Call::kCheckEntryName, fs::path(name))) {
    return std::unexpected(*error);
  }
  return inner_.check_entry_name(name);
}

auto FaultPlatform::rename_no_replace(const fs::path& from, const fs::path& to) -> OsResult<void> {
  if (auto error = enter(Call::kRename, from, to)) {
    return std::unexpected(*error);
  }
  return inner_.rename_no_replace(from, to);
}

auto FaultPlatform::open_folder(const fs::path& path)
    -> OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> {
  if (auto error = enter(Call::kOpenFolder, path)) {
    return std::unexpected(*error);
  }
  // The inner platform's handle is returned unwrapped, so open_target_folder() and rename_at() can
  // pass it straight back to that platform.
  return inner_.open_folder(path);
}

auto FaultPlatform::open_target_folder(const tidex_lib::platform::FolderHandle& parent,
                                       NativeNameView name, bool create)
    -> OsResult<std::unique_ptr<tidex_lib::platform::FolderHandle>> {
  if (auto error = enter(Call::kOpenTargetFolder, parent.path() / name)) {
    return std::unexpected(*error);
  }
  return inner_.open_target_folder(parent, name, create);
}

auto FaultPlatform::rename_at(const tidex_lib::platform::FolderHandle& from_folder,
                              NativeNameView from,
                              const tidex_lib::platform::FolderHandle& to_folder, NativeNameView to)
    -> OsResult<void> {
  // The joined paths serve only rules and hooks; the rename itself still goes through the folder
  // handles. It shares kRename with rename_no_replace(), so an nth rule counts both kinds of
  // rename together.
  if (auto error = enter(Call::kRename, from_folder.path() / from, to_folder.path() / to)) {
    return std::unexpected(*error);
  }
  return inner_.rename_at(from_folder, from, to_folder, to);
}

std::optional<std::size_t> FaultPlatform::name_limit(const fs::path& folder) {
  enter(Call::kNameLimit, folder);
  return inner_.name_limit(folder);
}

auto FaultPlatform::create_folder(const fs::path& path) -> OsResult<void> {
  if (auto error = enter(Call::kCreateFolder, path)) {
    return std::unexpected(*error);
  }
  return inner_.create_folder(path);
}

auto FaultPlatform::create_folders(const fs::path& path) -> OsResult<void> {
  if (auto error = enter(Call::kCreateFolders, path)) {
    return std::unexpected(*error);
  }
  return inner_.create_folders(path);
}

auto FaultPlatform::remove_file(const fs::path& path) -> OsResult<void> {
  if (auto error = enter(Call::kRemoveFile, path)) {
    return std::unexpected(*error);
  }
  return inner_.remove_file(path);
}

auto FaultPlatform::remove_folder(const fs::path& path) -> OsResult<void> {
  if (auto error = enter(Call::kRemoveFolder, path)) {
    return std::unexpected(*error);
  }
  return inner_.remove_folder(path);
}

FaultPlatform::Clock::time_point FaultPlatform::now() {
  enter(Call::kNow);
  return inner_.now();
}

LocalDate FaultPlatform::local_date(Clock::time_point when) {
  enter(Call::kLocalDate);
  return inner_.local_date(when);
}

FaultPlatform::Clock::time_point FaultPlatform::start_of_local_day(Clock::time_point when) {
  enter(Call::kStartOfLocalDay);
  return inner_.start_of_local_day(when);
}

void FaultPlatform::wait(std::chrono::microseconds duration) {
  enter(Call::kWait);
  inner_.wait(duration);
}

auto FaultPlatform::watch_folder(const fs::path& folder) -> OsResult<std::unique_ptr<FolderWatch>> {
  if (auto error = enter(Call::kWatchFolder, folder)) {
    return std::unexpected(*error);
  }
  auto watch = inner_.watch_folder(folder);
  if (!watch) {
    return watch;
  }
  return std::make_unique<WrappedWatch>(*this, folder, std::move(*watch));
}

auto FaultPlatform::empty_trash(tidex_lib::RunContext& run) -> OsResult<EmptiedTrash> {
  // Has no path, so a rule restricted to a non-empty path never selects it.
  if (auto error = enter(Call::kEmptyTrash)) {
    return std::unexpected(*error);
  }
  return inner_.empty_trash(run);
}

auto FaultPlatform::measure_trash() -> OsResult<tidex_lib::platform::TrashSize> {
  if (auto error = enter(Call::kMeasureTrash)) {
    return std::unexpected(*error);
  }
  return inner_.measure_trash();
}

// A file opened through the wrapper: each read is a call of its own.
class FaultPlatform::WrappedFile : public tidex_lib::platform::ReadableFile {
 public:
  WrappedFile(FaultPlatform& owner, std::unique_ptr<ReadableFile> inner, fs::path path)
      : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

  // Forwarded without passing the gate: neither counted nor open to hooks.
  std::uint64_t size() const override { return inner_->size(); }

  OsResult<std::size_t> read(std::span<std::byte> buffer) override {
    // An injected error leaves the buffer untouched and the inner file unread, so a later read
    // continues from where the file stood.
    if (auto error = owner_.enter(Call::kRead, path_)) {
      return std::unexpected(*error);
    }
    return inner_->read(buffer);
  }

 private:
  FaultPlatform& owner_;
  std::unique_ptr<ReadableFile> inner_;
  fs::path path_;
};

auto FaultPlatform::open_for_reading(const fs::path& path)
    -> OsResult<std::unique_ptr<tidex_lib::platform::ReadableFile>> {
  if (auto error = enter(Call::kOpenForReading, path)) {
    return std::unexpected(*error);
  }
  auto opened = inner_.open_for_reading(path);
  if (!opened) {
    return std::unexpected(opened.error());
  }
  return std::make_unique<WrappedFile>(*this, std::move(*opened), path);
}

}  // namespace tidex_test
