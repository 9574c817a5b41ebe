// The fault-injecting wrapper: it forwards every call unchanged, fails the
// calls it selects without forwarding them, runs hooks before them, and
// counts fetched entries across listings. Over a recording platform, and
// over the system's layer for a race on disk.
#include "support/fault_platform.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace tidex_test {
namespace {

using tidex_lib::platform::Attributes;
using tidex_lib::platform::Clock;
using tidex_lib::platform::DirEntry;
using tidex_lib::platform::EmptiedTrash;
using tidex_lib::platform::EntryKind;
using tidex_lib::platform::FolderHandle;
using tidex_lib::platform::FolderIdentity;
using tidex_lib::platform::FolderWatch;
using tidex_lib::platform::Listing;
using tidex_lib::platform::LocalDate;
using tidex_lib::platform::NativeNameView;
using tidex_lib::platform::OsError;
using tidex_lib::platform::OsResult;
using tidex_lib::platform::Platform;
using tidex_lib::platform::WatchEvent;
using tidex_lib::platform::WatchEventKind;
using Call = FaultPlatform::Call;

// A platform that writes each call it receives, with its arguments, to a
// log and answers with fixed values; its listings give two entries, its
// watches one event per read.
class RecordingPlatform : public Platform {
 public:
  // Lines stand in order of arrival, whether they come from the platform itself or from a listing,
  // file or watch it handed out, so one comparison checks both what was forwarded and in which
  // order. A call the wrapper refuses leaves no line.
  std::vector<std::string> log;

  std::optional<fs::path> desktop_path() override {
    note("desktop_path");
    return fs::path("/d");
  }
  OsResult<std::unique_ptr<Listing>> list(const fs::path& folder) override {
    note("list " + folder.generic_string());
    // The listing keeps a reference to this platform and logs through it, so the platform must
    // outlive it. The same holds for the files and watches handed out below.
    return std::make_unique<RecordedListing>(*this, folder);
  }
  OsResult<Attributes> attributes(const fs::path& path) override {
    note("attributes " + path.generic_string());
    return Attributes{EntryKind::kFolder, Clock::time_point(std::chrono::seconds(7))};
  }
  bool entry_exists(const fs::path& path) override {
    note("entry_exists " + path.generic_string());
    return true;
  }
  OsResult<bool> same_file(const fs::path& a, const fs::path& b) override {
    note("same_file " + a.generic_string() + " " + b.generic_string());
    return true;
  }
  OsResult<void> check_entry_name(NativeNameView name) override {
    note("check_entry_name " + fs::path(name).generic_string());
    return {};
  }
  OsResult<void> rename_no_replace(const fs::path& from, const fs::path& to) override {
    note("rename " + from.generic_string() + " " + to.generic_string());
    return {};
  }
  OsResult<std::unique_ptr<FolderHandle>> open_folder(const fs::path& path) override {
    note("open_folder " + path.generic_string());
    // The identity is a fixed value and is not read from disk.
    return std::make_unique<FolderHandle>(path, FolderIdentity{1, 2, 3});
  }
  OsResult<std::unique_ptr<FolderHandle>> open_target_folder(const FolderHandle& parent,
                                                             NativeNameView name,
                                                             bool create) override {
    note("open_target_folder " + parent.path().generic_string() + " " +
         fs::path(name).generic_string() + (create ? " create" : ""));
    // The joined path uses the system's separator, which is why the expected answer in kinds() is
    // built with the same join and not written as a literal.
    return std::make_unique<FolderHandle>(parent.path() / name, FolderIdentity{1, 4, 3});
  }
  OsResult<void> rename_at(const FolderHandle& from_folder, NativeNameView from,
                           const FolderHandle& to_folder, NativeNameView to) override {
    note("rename_at " + (from_folder.path() / from).generic_string() + " " +
         (to_folder.path() / to).generic_string());
    return {};
  }
  std::optional<std::size_t> name_limit(const fs::path& folder) override {
    note("name_limit " + folder.generic_string());
    return 77;
  }
  OsResult<void> create_folder(const fs::path& path) override {
    note("create_folder " + path.generic_string());
    return {};
  }
  OsResult<void> create_folders(const fs::path& path) override {
    note("create_folders " + path.generic_string());
    return {};
  }
  OsResult<void> remove_file(const fs::path& path) override {
    note("remove_file " + path.generic_string());
    return {};
  }
  OsResult<void> remove_folder(const fs::path& path) override {
    note("remove_folder " + path.generic_string());
    return {};
  }
  Clock::time_point now() override {
    note("now");
    return Clock::time_point(std::chrono::seconds(42));
  }
  LocalDate local_date(Clock::time_point when) override {
    // The log takes the raw tick count of the clock, not seconds. A time made from Duration(5)
    // therefore logs as 5 however long a tick is.
    note("local_date " + std::to_string(when.time_since_epoch().count()));
    return {2024, 5, 1};
  }
  Clock::time_point start_of_local_day(Clock::time_point when) override {
    note("start_of_local_day " + std::to_string(when.time_since_epoch().count()));
    return Clock::time_point(std::chrono::seconds(40));
  }
  void wait(std::chrono::microseconds duration) override {
    note("wait " + std::to_string(duration.count()));
  }
  OsResult<std::unique_ptr<FolderWatch>> watch_folder(const fs::path& folder) override {
    note("watch_folder " + folder.generic_string());
    return std::make_unique<RecordedWatch>(*this, folder);
  }
  OsResult<EmptiedTrash> empty_trash(tidex_lib::RunContext& run) override {
    // The text depends on the run that arrives, so the log shows whether the wrapper handed on the
    // caller's own run or some other one.
    note(run.stop_requested() ? "empty_trash, asked to stop" : "empty_trash");
    return EmptiedTrash{123, {}};
  }
  OsResult<tidex_lib::platform::TrashSize> measure_trash() override {
    note("measure_trash");
    return tidex_lib::platform::TrashSize{4, 56};
  }
  OsResult<std::unique_ptr<tidex_lib::platform::ReadableFile>> open_for_reading(
      const fs::path& path) override {
    note("open_for_reading " + path.generic_string());
    return std::make_unique<RecordedFile>(*this, path);
  }

  // Public because the tests' hooks write here too, which puts their lines among the forwarded
  // calls in true order.
  void note(std::string line) { log.push_back(std::move(line)); }

 private:
  class RecordedListing : public Listing {
   public:
    RecordedListing(RecordingPlatform& owner, fs::path folder)
        : owner_(owner), folder_(std::move(folder)) {}
    OsResult<std::optional<DirEntry>> next() override {
      // Logged before the end check, so a fetch that finds the end leaves a line as well.
      owner_.note("next " + folder_.generic_string());
      // An empty optional inside a successful result means the end, which differs from an error.
      // The count stays at 2, so further fetches keep answering the end.
      if (given_ == 2) {
        return std::optional<DirEntry>();
      }
      // The count moves before it is used, so the names are e1 and then e2. It moves only when a
      // fetch arrives here: one that is refused earlier uses up no entry.
      return DirEntry{fs::path("e" + std::to_string(++given_)).native(), EntryKind::kFile};
    }

   private:
    RecordingPlatform& owner_;
    fs::path folder_;
    int given_ = 0;
  };

  // A file of 3 bytes that gives one byte per read.
  class RecordedFile : public tidex_lib::platform::ReadableFile {
   public:
    RecordedFile(RecordingPlatform& owner, fs::path path) : owner_(owner), path_(std::move(path)) {}
    // This does not log, so asking an opened file for its size leaves the log with the opening
    // alone. The row for kOpenForReading in kinds() relies on that.
    std::uint64_t size() const override { return 3; }
    OsResult<std::size_t> read(std::span<std::byte> buffer) override {
      owner_.note("read " + path_.generic_string());
      // Zero means the end of the file, or that the buffer had no room. An empty buffer does not
      // advance the count, so no byte is lost by it.
      if (buffer.empty() || given_ == 3) {
        return 0;
      }
      buffer[0] = std::byte{'a'};
      ++given_;
      return 1;
    }

   private:
    RecordingPlatform& owner_;
    fs::path path_;
    int given_ = 0;
  };

  class RecordedWatch : public FolderWatch {
   public:
    RecordedWatch(RecordingPlatform& owner, fs::path folder)
        : owner_(owner), folder_(std::move(folder)) {}
    OsResult<std::vector<WatchEvent>> next(
        std::optional<std::chrono::milliseconds> timeout) override {
      // An absent timeout is logged as a word, so it cannot be mistaken for a timeout of zero: 30
      // milliseconds gives "watch_next /d 30", none gives "watch_next /d forever".
      owner_.note("watch_next " + folder_.generic_string() + " " +
                  (timeout ? std::to_string(timeout->count()) : "forever"));
      // Answers at once whatever the timeout, so the tests never wait on a watch.
      return std::vector<WatchEvent>{{WatchEventKind::kWritten, fs::path("w").native(), false}};
    }
    void wake() override { owner_.note("wake " + folder_.generic_string()); }

   private:
    RecordingPlatform& owner_;
    fs::path folder_;
  };
};

// Turns a result into text so that success and failure can be compared with one EXPECT_EQ. Only
// the error's code is kept, not its kind.
std::string answer(const OsResult<void>& result) {
  return result ? "ok" : "error " + std::to_string(result.error().code);
}

// T cannot be deduced from a lambda passed as a std::function, so callers name it, as in
// answer<Attributes>(...). The text function runs on success only and may use the value freely.
template <class T>
std::string answer(const OsResult<T>& result, std::function<std::string(const T&)> text) {
  return result ? text(*result) : "error " + std::to_string(result.error().code);
}

// A run that asks to stop: it reaches the wrapped platform's emptying.
class AskedToStop : public tidex_lib::RunContext {
 public:
  bool stop_requested() override { return true; }
  void progress(std::uint64_t, std::uint64_t) override {}
};
// At namespace scope because the lambdas in kinds() capture nothing and run long after that table
// was built.
AskedToStop asked_to_stop;

// One call of each kind through `os`, and its answer as text.
struct Kind {
  // The kind under which the wrapper must count the call. Two rows may share one:
  // rename_no_replace and rename_at both count as kRename.
  Call call;
  // Takes the plain interface, so the same function can drive a wrapper or the platform beneath
  // it.
  std::function<std::string(Platform&)> make;
  std::string forwarded;  // the recorded call
  // The text expected when the call gets through. A refused call gives "error" and the code
  // instead.
  std::string answered;
};

// The table is built at the first use and shared by the tests after that. Fetching an entry,
// reading a watch and reading a file have no row, since each needs an object opened first. They
// have tests of their own further down.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {Call::kDesktopPath, [](Platform& os) { return os.desktop_path()->generic_string(); },
       "desktop_path", "/d"},
      {Call::kList,
       [](Platform& os) {
         // A listing has no text of its own, so a fixed word stands for success. Nothing is
         // fetched from it here, because a fetch would add a second line to the log and count as
         // kNext.
         return answer<std::unique_ptr<Listing>>(os.list("/d/f"),
                                                 [](const auto&) { return "listing"; });
       },
       "list /d/f", "listing"},
      {Call::kAttributes,
       [](Platform& os) {
         return answer<Attributes>(os.attributes("/d/a"), [](const Attributes& a) {
           // Casting to seconds undoes the clock's tick length, so the 7 seconds given by the
           // recording platform read as "7" on every system.
           return std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(a.modified.time_since_epoch())
                   .count());
         });
       },
       "attributes /d/a", "7"},
      {Call::kEntryExists,
       [](Platform& os) { return std::string(os.entry_exists("/d/a") ? "yes" : "no"); },
       "entry_exists /d/a", "yes"},
      {Call::kSameFile,
       [](Platform& os) {
         return answer<bool>(os.same_file("/d/a", "/d/b"),
                             [](bool same) { return same ? "same" : "different"; });
       },
       "same_file /d/a /d/b", "same"},
      {Call::kCheckEntryName,
       [](Platform& os) { return answer(os.check_entry_name(fs::path("n").native())); },
       "check_entry_name n", "ok"},
      {Call::kRename, [](Platform& os) { return answer(os.rename_no_replace("/d/a", "/d/b")); },
       "rename /d/a /d/b", "ok"},
      {Call::kRename,
       [](Platform& os) {
         // The two folders differ, so the log line shows whether each name was kept with its own
         // folder: a in /d, b in /d/t. Swapped handles would give another line.
         const FolderHandle from("/d", {1, 2, 3});
         const FolderHandle to("/d/t", {1, 4, 3});
         return answer(os.rename_at(from, fs::path("a").native(), to, fs::path("b").native()));
       },
       "rename_at /d/a /d/t/b", "ok"},
      {Call::kOpenFolder,
       [](Platform& os) {
         return answer<std::unique_ptr<FolderHandle>>(
             os.open_folder("/d"), [](const auto& folder) { return folder->path().string(); });
       },
       "open_folder /d", "/d"},
      {Call::kOpenTargetFolder,
       [](Platform& os) {
         const FolderHandle desktop("/d", {1, 2, 3});
         // The flag is passed as true because the recorded line then ends in "create". With false,
         // a wrapper that dropped the flag would go unnoticed.
         return answer<std::unique_ptr<FolderHandle>>(
             os.open_target_folder(desktop, fs::path("t").native(), true),
             [](const auto& folder) { return folder->path().string(); });
       },
       "open_target_folder /d t create", (fs::path("/d") / "t").string()},
      {Call::kNameLimit, [](Platform& os) { return std::to_string(*os.name_limit("/d")); },
       "name_limit /d", "77"},
      {Call::kCreateFolder, [](Platform& os) { return answer(os.create_folder("/d/n")); },
       "create_folder /d/n", "ok"},
      {Call::kCreateFolders, [](Platform& os) { return answer(os.create_folders("/d/n/m")); },
       "create_folders /d/n/m", "ok"},
      {Call::kRemoveFile, [](Platform& os) { return answer(os.remove_file("/d/a")); },
       "remove_file /d/a", "ok"},
      {Call::kRemoveFolder, [](Platform& os) { return answer(os.remove_folder("/d/f")); },
       "remove_folder /d/f", "ok"},
      {Call::kNow, [](Platform& os) { return std::to_string(os.now().time_since_epoch().count()); },
       "now",
       std::to_string(Clock::time_point(std::chrono::seconds(42)).time_since_epoch().count())},
      {Call::kLocalDate,
       [](Platform& os) {
         // The argument is 5 ticks and shows up in the log. The answer is reduced to the year,
         // which is enough to tell that the recorded date came back.
         return std::to_string(os.local_date(Clock::time_point(Clock::duration(5))).year);
       },
       "local_date 5", "2024"},
      {Call::kStartOfLocalDay,
       [](Platform& os) {
         // Two units meet here: the argument is 6 raw ticks, logged as "6", while the answer of 40
         // seconds is cast back to seconds before it is compared.
         return std::to_string(
             std::chrono::duration_cast<std::chrono::seconds>(
                 os.start_of_local_day(Clock::time_point(Clock::duration(6))).time_since_epoch())
                 .count());
       },
       "start_of_local_day 6", "40"},
      {Call::kWait,
       [](Platform& os) {
         os.wait(std::chrono::microseconds(250));
         return std::string("waited");
       },
       "wait 250", "waited"},
      {Call::kWatchFolder,
       [](Platform& os) {
         return answer<std::unique_ptr<FolderWatch>>(os.watch_folder("/d"),
                                                     [](const auto&) { return "watch"; });
       },
       "watch_folder /d", "watch"},
      {Call::kEmptyTrash,
       [](Platform& os) {
         // Reads the byte count without a check, which holds because the recording platform always
         // fills it in with 123.
         return answer<EmptiedTrash>(os.empty_trash(asked_to_stop), [](const EmptiedTrash& t) {
           return std::to_string(*t.bytes);
         });
       },
       "empty_trash, asked to stop", "123"},
      {Call::kMeasureTrash,
       [](Platform& os) {
         return answer<tidex_lib::platform::TrashSize>(
             os.measure_trash(), [](const tidex_lib::platform::TrashSize& t) {
               return std::to_string(t.items) + " " + std::to_string(t.bytes);
             });
       },
       "measure_trash", "4 56"},
      {Call::kOpenForReading,
       [](Platform& os) {
         return answer<std::unique_ptr<tidex_lib::platform::ReadableFile>>(
             os.open_for_reading("/d/a"),
             [](const auto& file) { return std::to_string(file->size()); });
       },
       "open_for_reading /d/a", "3"},
  };
  return all;
}

// Kept by hand: a kind added to the enum must be added here too, or the counting test will not
// notice when it is counted by mistake. Unlike kinds(), it also holds kNext, kWatchNext and kRead.
const std::vector<Call> kAllCalls = {
    Call::kDesktopPath,      Call::kList,          Call::kNext,
    Call::kAttributes,       Call::kEntryExists,   Call::kSameFile,
    Call::kCheckEntryName,   Call::kRename,        Call::kNameLimit,
    Call::kCreateFolder,     Call::kCreateFolders, Call::kRemoveFile,
    Call::kRemoveFolder,     Call::kNow,           Call::kLocalDate,
    Call::kStartOfLocalDay,  Call::kWait,          Call::kWatchFolder,
    Call::kWatchNext,        Call::kEmptyTrash,    Call::kOpenFolder,
    Call::kOpenTargetFolder, Call::kMeasureTrash,  Call::kOpenForReading,
    Call::kRead,
};

TEST(FaultPlatform, ForwardsAndCountsEveryKindOfCall) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.forwarded);
    // A new pair for each row, so the counts start at zero and the log can hold nothing but this
    // row's call.
    RecordingPlatform inner;
    FaultPlatform os(inner);
    EXPECT_EQ(kind.make(os), kind.answered);
    // Comparing the whole log checks three things at once: the call was forwarded, with its
    // arguments unchanged, and exactly once.
    EXPECT_EQ(inner.log, std::vector<std::string>{kind.forwarded});
    // Looks at the other kinds as well, so a call that is counted under two kinds, or under the
    // wrong one, fails here.
    for (const Call call : kAllCalls) {
      EXPECT_EQ(os.calls(call), call == kind.call ? 1 : 0) << static_cast<int>(call);
    }
  }
}

TEST(FaultPlatform, FailsTheNthCallOfAKindWithoutForwardingIt) {
  const OsError error(kIoError.code);
  const std::string failed = "error " + std::to_string(kIoError.code);
  // Guards the loop itself: if can_fail answered false for every kind, each row would be skipped
  // and the test would pass without checking anything.
  int failing_kinds = 0;
  for (const Kind& kind : kinds()) {
    // Kinds such as kNow or kWait return a plain value or nothing, so they have no way to report
    // an error.
    if (!FaultPlatform::can_fail(kind.call)) {
      continue;
    }
    ++failing_kinds;
    SCOPED_TRACE(kind.forwarded);
    RecordingPlatform inner;
    FaultPlatform os(inner);
    EXPECT_EQ(kind.make(os), kind.answered);  // calls before the rule are not counted by it
    // The 2 counts from the moment the rule is added. Of the four calls made here, the first comes
    // before the rule, the second is its number 1, the third its number 2 and fails, and the
    // fourth gets through again.
    os.fail({kind.call, 2}, error);
    EXPECT_EQ(kind.make(os), kind.answered);
    EXPECT_EQ(kind.make(os), failed);
    EXPECT_EQ(kind.make(os), kind.answered);
    // Three of the four calls arrive. The refused one is missing here but still counted by the
    // wrapper, hence 4 on the next line.
    EXPECT_EQ(inner.log, std::vector<std::string>(3, kind.forwarded));
    EXPECT_EQ(os.calls(kind.call), 4);
  }
  // Counts rows, not distinct kinds: both ways to rename are in it. A new row for a kind that can
  // fail raises this number.
  EXPECT_EQ(failing_kinds, 16);  // and fetching an entry, reading a watch and a file, below

  // Every call of a kind, when no number is given.
  RecordingPlatform inner;
  FaultPlatform os(inner);
  // Unlike a numbered rule, this one is not used up: the second rename, with other paths, fails as
  // well.
  os.fail({Call::kRename}, error);
  EXPECT_EQ(answer(os.rename_no_replace("/d/a", "/d/b")), failed);
  EXPECT_EQ(answer(os.rename_no_replace("/d/c", "/d/e")), failed);
  EXPECT_TRUE(inner.log.empty());
}

TEST(FaultPlatform, SelectsByThePathAsGiven) {
  RecordingPlatform inner;
  FaultPlatform os(inner);
  // With a path given, the number counts calls on that path alone. In a, b, a, b, b the second
  // removal of b is the fourth call overall, and the fifth succeeds because the rule names one
  // call.
  os.fail({Call::kRemoveFile, 2, "/d/b"}, OsError(kBusy.code));  // the second removal of b
  // A number of 0 stands for every matching call, the same as leaving it out. It has to be written
  // here because the path comes after it.
  os.fail({Call::kAttributes, 0, "/d/x"}, OsError(kAccessDenied.code));
  std::vector<std::string> answers;
  for (const char* path : {"/d/a", "/d/b", "/d/a", "/d/b", "/d/b"}) {
    answers.push_back(answer(os.remove_file(path)));
  }
  const std::string busy = "error " + std::to_string(kBusy.code);
  EXPECT_EQ(answers, (std::vector<std::string>{"ok", "ok", "ok", busy, "ok"}));
  // Paths are compared as given: another spelling of x is another path.
  EXPECT_FALSE(os.attributes("/d/x"));
  EXPECT_FALSE(os.attributes("/d/x"));
  EXPECT_TRUE(os.attributes("/d/./x"));
  EXPECT_TRUE(os.attributes("/d/y"));
  // A rename is selected by its source, same_file by its first path.
  os.fail({Call::kRename, 0, "/d/from"}, OsError(kCrossDevice.code));
  // The path of the rule is the destination here, so it does not match. The next rename has it as
  // its source and fails.
  EXPECT_TRUE(os.rename_no_replace("/d/to", "/d/from"));
  EXPECT_FALSE(os.rename_no_replace("/d/from", "/d/to"));
}

TEST(FaultPlatform, HooksRunInTheirOrderJustBeforeTheCall) {
  RecordingPlatform inner;
  FaultPlatform os(inner);
  // Makes a hook that writes to the inner log directly, past the wrapper, so its lines are not
  // counted as calls. The name is captured by copy because the hook is used after this function
  // has returned.
  const auto noting = [&](std::string name) {
    return [&inner, name](const FaultPlatform::CallInfo& call) {
      inner.note(name + " " + std::to_string(call.count) + " " + call.path.generic_string() + " " +
                 call.other.generic_string());
    };
  };
  os.before({Call::kRename}, noting("first"));
  os.fail({Call::kRename, 2}, OsError(kNoSpace.code));
  os.fail({Call::kRename, 2}, OsError(kBusy.code));  // a later fault of the same call loses
  // Added after both faults for the same call, yet it still runs: a fault keeps the call from
  // being forwarded, not its hooks from running.
  os.before({Call::kRename, 2}, [&](const FaultPlatform::CallInfo& call) {
    noting("second")(call);
    // A hook's own calls go through the wrapper; a rule it adds selects
    // only later calls.
    EXPECT_TRUE(os.entry_exists(call.other));
    // Added during call 2, it first runs at call 3. Its line reads "added 3", since the count
    // given to a hook is that of all calls of the kind, not of those since the rule was added.
    os.before({Call::kRename}, noting("added"));
  });

  EXPECT_TRUE(os.rename_no_replace("/d/a", "/d/b"));
  EXPECT_EQ(os.rename_no_replace("/d/c", "/d/e").error().code, kNoSpace.code);
  EXPECT_TRUE(os.rename_no_replace("/d/f", "/d/g"));
  EXPECT_EQ(inner.log, (std::vector<std::string>{
                           "first 1 /d/a /d/b",
                           "rename /d/a /d/b",
                           "first 2 /d/c /d/e",
                           "second 2 /d/c /d/e",
                           "entry_exists /d/e",  // the failed rename is not forwarded
                           "first 3 /d/f /d/g",
                           "added 3 /d/f /d/g",
                           "rename /d/f /d/g",
                       }));
  // The hook's own question went through the wrapper, so it is counted like a call from outside.
  EXPECT_EQ(os.calls(Call::kEntryExists), 1);
}

TEST(FaultPlatform, CountsFetchedEntriesAcrossListings) {
  RecordingPlatform inner;
  FaultPlatform os(inner);
  std::vector<std::string> seen;
  // This hook has no path, so it sees every fetch. The count it gets runs over all folders: the
  // first fetch from /e is number 3.
  os.before({Call::kNext}, [&](const FaultPlatform::CallInfo& call) {
    seen.push_back(std::to_string(call.count) + " " + call.path.generic_string());
  });
  // The fifth fetch from a listing of /d: the second of the second listing.
  os.fail({Call::kNext, 5, "/d"}, OsError(kIoError.code));

  // Keeps three outcomes apart: an error, an entry by its name, and the end of the listing.
  const auto fetch = [](Listing& listing) {
    auto entry = listing.next();
    if (!entry) {
      return "error " + std::to_string(entry.error().code);
    }
    return *entry ? fs::path((*entry)->name).generic_string() : std::string("end");
  };
  // Two listings of /d and one of /e are open together, so the fetches below can be mixed among
  // them.
  auto first = std::move(*os.list("/d"));
  auto other = std::move(*os.list("/e"));
  auto second = std::move(*os.list("/d"));
  std::vector<std::string> fetched;
  // From /d come three fetches of the first listing and then those of the second. The fetch from
  // /e does not move the rule's count, so the fifth match is the sixth fetch overall.
  for (Listing* listing : {first.get(), first.get(), other.get(), first.get(), second.get(),
                           second.get(), second.get(), second.get()}) {
    fetched.push_back(fetch(*listing));
  }
  const std::string failed = "error " + std::to_string(kIoError.code);
  // The failed fetch took nothing from the listing: the next one gets e2.
  EXPECT_EQ(fetched,
            (std::vector<std::string>{"e1", "e2", "e1", "end", "e1", failed, "e2", "end"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"1 /d", "2 /d", "3 /e", "4 /d", "5 /d", "6 /d", "7 /d",
                                            "8 /d"}));
  // The refused fetch and the two that met the end are counted along with the entries.
  EXPECT_EQ(os.calls(Call::kNext), 8);
  EXPECT_EQ(os.calls(Call::kList), 3);
}

TEST(FaultPlatform, ReadsOfAWatchPassThroughItsFaultsAndWakesAreForwarded) {
  RecordingPlatform inner;
  FaultPlatform os(inner);
  // The rule is set before the watch exists: it selects reads by the path of the watched folder,
  // not by the watch object.
  os.fail({Call::kWatchNext, 2, "/d"}, OsError(kNoSpace.code));
  auto watch = std::move(*os.watch_folder("/d"));
  const auto read = [&](std::optional<std::chrono::milliseconds> timeout) {
    auto events = watch->next(timeout);
    return events ? std::to_string(events->size()) + " event"
                  : "error " + std::to_string(events.error().code);
  };
  EXPECT_EQ(read(std::chrono::milliseconds(30)), "1 event");
  EXPECT_EQ(read(std::nullopt), "error " + std::to_string(kNoSpace.code));
  // Waking comes after the refused read and before the next one, so its place in the log shows
  // that it was forwarded at once.
  watch->wake();
  EXPECT_EQ(read(std::nullopt), "1 event");
  EXPECT_EQ(inner.log, (std::vector<std::string>{"watch_folder /d", "watch_next /d 30", "wake /d",
                                                 "watch_next /d forever"}));
  // All three reads count, though the log holds two: the refused one never reached the recorded
  // watch.
  EXPECT_EQ(os.calls(Call::kWatchNext), 3);
}

TEST(FaultPlatform, ReadsOfAnOpenedFilePassThroughItsFaults) {
  RecordingPlatform inner;
  FaultPlatform os(inner);
  os.fail({Call::kRead, 2, "/d/a"}, OsError(kIoError.code));
  auto file = std::move(*os.open_for_reading("/d/a"));
  std::array<std::byte, 4> buffer{};
  // The buffer has room for 4 bytes, but the recorded file gives one per read, so each successful
  // read answers "1".
  const auto read = [&] {
    auto got = file->read(buffer);
    return got ? std::to_string(*got) : "error " + std::to_string(got.error().code);
  };
  EXPECT_EQ(read(), "1");
  EXPECT_EQ(read(), "error " + std::to_string(kIoError.code));
  // The read after the fault works again, on the same open file: a fault does not close or spoil
  // what it was injected into.
  EXPECT_EQ(read(), "1");
  EXPECT_EQ(inner.log,
            (std::vector<std::string>{"open_for_reading /d/a", "read /d/a", "read /d/a"}));
  EXPECT_EQ(os.calls(Call::kRead), 3);
}

// Over the system's layer: a file that appears at a rename's destination the
// moment before it is neither replaced nor lost.
TEST(FaultPlatform, StagesARaceOnTheSystemsFileSystem) {
  TempHome home;
  TestSystemPlatform system;
  FaultPlatform os(system);
  const fs::path mine = home.file("mine.txt", "mine");
  const fs::path destination = home.at("taken.txt");
  // The hook runs after the rename was asked for and before the system's layer sees it, which is
  // the gap a real race would hit. It creates the file through home, not through the wrapper.
  os.before({Call::kRename, 1}, [&](const FaultPlatform::CallInfo& call) {
    EXPECT_EQ(call.other, destination);
    home.file("taken.txt", "theirs");
  });
  const auto renamed = os.rename_no_replace(mine, destination);
  // Must end the test when the rename succeeded, since the next line reads an error that would not
  // be there.
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind, tidex_lib::platform::ErrorKind::kAlreadyExists);
  // Both contents are checked: the source must still be in place, and the file that came first
  // must keep its own text.
  EXPECT_EQ(read_file(mine), "mine");
  EXPECT_EQ(read_file(destination), "theirs");
}

}  // namespace
}  // namespace tidex_test
