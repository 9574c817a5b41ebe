// The Windows layer's folder watch on a temporary folder of the prefix: what
// each change gives, a writer that holds a file open, waking and timeouts,
// and the folder going.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/windows/windows_paths.hpp"
#include "platform/windows/windows_platform.hpp"
#include "platform/windows/windows_watch.hpp"
#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

using tidex_windows_test::TempFolder;
using tidex_windows_test::utf8_path;
using tidex_windows_test::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = WatchEventKind;

// Wine's ntdll has an export of its own that Windows's lacks.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct Seen {
  Kind kind;
  std::wstring name;
  bool is_folder;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << static_cast<int>(seen.kind) << ":" << fs::path(seen.name).string()
       << (seen.is_folder ? "/" : "");
}

class WindowsWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp.path() / L"Desktop";
    ASSERT_TRUE(CreateDirectoryW(system_path(dir).c_str(), nullptr));
    auto opened = os.watch_folder(dir);
    ASSERT_TRUE(opened) << opened.error().code;
    watch = std::move(*opened);
  }

  // The events read until `done` holds of them (or 10 s pass).
  template <class Done>
  std::vector<Seen> read_until(Done&& done) {
    std::vector<Seen> seen;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done(seen) && std::chrono::steady_clock::now() < until) {
      auto events = watch->next(200ms);
      EXPECT_TRUE(events);
      if (!events) {
        break;
      }
      for (const WatchEvent& event : *events) {
        seen.push_back({event.kind, event.name, event.is_folder});
      }
    }
    return seen;
  }

  static bool has(const std::vector<Seen>& seen, const Seen& one) {
    return std::find(seen.begin(), seen.end(), one) != seen.end();
  }

  WindowsPlatform os;
  TempFolder temp;
  fs::path dir;
  std::unique_ptr<FolderWatch> watch;
};

// Each change and the events that must be among what it gives.
TEST_F(WindowsWatch, TellsWhatEachChangeDid) {
  write_file(dir / L"old.txt", "old");
  const auto first = read_until([](auto& seen) {
    return has(seen, {Kind::kWritten, L"old.txt", false});
  });
  ASSERT_TRUE(has(first, {Kind::kWritten, L"old.txt", false}));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<Seen> expected;
    // A name that must arrive, written or moved in, whichever the system tells.
    std::wstring arrival = {};
  };
  const std::vector<Case> cases = {
      {"a file written and closed",
       [&] { write_file(dir / utf8_path("◇新しい.pdf"), "new"); },
       {{Kind::kCreated, utf8_path("◇新しい.pdf").native(), false},
        {Kind::kWritten, utf8_path("◇新しい.pdf").native(), false}}},
      {"a rename inside",
       [&] {
         ASSERT_TRUE(MoveFileExW(system_path(dir / L"old.txt").c_str(),
                                 system_path(dir / L"final.txt").c_str(), 0));
       },
       {{Kind::kRemoved, L"old.txt", false}, {Kind::kMovedIn, L"final.txt", false}}},
      {"a file moved in from elsewhere",
       [&] {
         write_file(temp.path() / L"outside.doc", "x");
         ASSERT_TRUE(MoveFileExW(system_path(temp.path() / L"outside.doc").c_str(),
                                 system_path(dir / L"outside.doc").c_str(), 0));
       },
       {},
       L"outside.doc"},
      {"a file rewritten",
       [&] { write_file(dir / L"final.txt", "changed"); },
       {{Kind::kModified, L"final.txt", false}, {Kind::kWritten, L"final.txt", false}}},
      {"a folder made",
       [&] { ASSERT_TRUE(os.create_folder(dir / L"◇PDF")); },
       {{Kind::kCreated, L"◇PDF", true}}},
      {"a file deleted",
       [&] { ASSERT_TRUE(os.remove_file(dir / L"final.txt")); },
       {{Kind::kRemoved, L"final.txt", false}}},
  };
  for (const Case& c : cases) {
    c.change();
    const auto arrived = [&](const std::vector<Seen>& so_far) {
      return c.arrival.empty() || has(so_far, {Kind::kWritten, c.arrival, false}) ||
             has(so_far, {Kind::kMovedIn, c.arrival, false});
    };
    const std::vector<Seen> seen = read_until([&](auto& so_far) {
      return arrived(so_far) && std::all_of(c.expected.begin(), c.expected.end(),
                                            [&](const Seen& one) { return has(so_far, one); });
    });
    EXPECT_TRUE(arrived(seen)) << c.what;
    for (const Seen& one : c.expected) {
      EXPECT_TRUE(has(seen, one)) << c.what << ": missing " << ::testing::PrintToString(one);
    }
    // A folder is never reported written: nothing would organise it.
    for (const Seen& one : seen) {
      EXPECT_FALSE(one.kind == Kind::kWritten && one.is_folder) << c.what;
    }
  }
}

// A writer that keeps the file open (sharing reads, as a browser does) makes
// no kWritten, however long it holds it; closing it does.
TEST_F(WindowsWatch, AFileHeldOpenForWritingIsWrittenOnlyOnceClosed) {
  const HANDLE file = CreateFileW(system_path(dir / L"film.mp4").c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "part", 4, &written, nullptr));
  std::vector<Seen> seen;
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    auto events = watch->next(100ms);
    ASSERT_TRUE(events);
    for (const WatchEvent& event : *events) {
      seen.push_back({event.kind, event.name, event.is_folder});
    }
  }
  EXPECT_TRUE(has(seen, {Kind::kCreated, L"film.mp4", false}));
  EXPECT_FALSE(has(seen, {Kind::kWritten, L"film.mp4", false}));

  ASSERT_TRUE(WriteFile(file, "rest", 4, &written, nullptr));
  CloseHandle(file);
  seen = read_until([](auto& so_far) { return has(so_far, {Kind::kWritten, L"film.mp4", false}); });
  EXPECT_TRUE(has(seen, {Kind::kWritten, L"film.mp4", false}));
}

// The probe that looks for a writer never stands in a writer's way for
// long: a program that opens the file again to append succeeds.
TEST_F(WindowsWatch, ProbingLeavesTheFileToItsWriters) {
  write_file(dir / L"log.txt", "");
  for (int i = 0; i < 50; ++i) {
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20 && file == INVALID_HANDLE_VALUE; ++attempt) {
      file = CreateFileW(system_path(dir / L"log.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        Sleep(1);
      }
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "append " << i;
    DWORD written = 0;
    WriteFile(file, "line\n", 5, &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(watch->next(0ms));
  }
}

TEST_F(WindowsWatch, WakeAndTimeoutEndAWaitWithNothing) {
  const auto start = std::chrono::steady_clock::now();
  auto events = watch->next(300ms);
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);

  std::thread waker([&] {
    std::this_thread::sleep_for(200ms);
    watch->wake();
  });
  events = watch->next(std::nullopt);
  waker.join();
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->empty());

  // A wake before the wait ends the next wait, and only that one.
  watch->wake();
  events = watch->next(std::nullopt);
  ASSERT_TRUE(events);
  const auto again = std::chrono::steady_clock::now();
  events = watch->next(200ms);
  ASSERT_TRUE(events);
  EXPECT_GE(std::chrono::steady_clock::now() - again, 190ms);
}

// The folder renamed away, deleted, or replaced by another of its name ends
// the watch: kFolderGone once, then nothing at once.
TEST_F(WindowsWatch, TheFolderGoingEndsTheWatch) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> go;
  };
  const std::vector<Case> cases = {
      {"renamed",
       [&](const fs::path& folder) {
         ASSERT_TRUE(MoveFileExW(system_path(folder).c_str(),
                                 system_path(folder.parent_path() / L"elsewhere").c_str(), 0));
       }},
      {"deleted", [&](const fs::path& folder) { ASSERT_TRUE(os.remove_folder(folder)); }},
      {"replaced",
       [&](const fs::path& folder) {
         ASSERT_TRUE(MoveFileExW(system_path(folder).c_str(),
                                 system_path(folder.parent_path() / L"old-desktop").c_str(), 0));
         ASSERT_TRUE(os.create_folder(folder));
       }},
  };
  for (const Case& c : cases) {
    if (std::string_view(c.what) == "deleted" && under_wine()) {
      // Wine removes a folder only once its last handle is closed, and
      // tells the watch holding it nothing meanwhile; the end-to-end case
      // removes the Desktop from outside wine.
      std::cout << "deleted: not seen under wine\n";
      continue;
    }
    const fs::path folder = temp.path() / utf8_path(std::string("watched-") + c.what);
    ASSERT_TRUE(os.create_folder(folder));
    auto opened = os.watch_folder(folder);
    ASSERT_TRUE(opened) << c.what;
    c.go(folder);
    std::vector<WatchEvent> seen;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until &&
           std::none_of(seen.begin(), seen.end(),
                        [](const WatchEvent& e) { return e.kind == Kind::kFolderGone; })) {
      auto events = (*opened)->next(200ms);
      ASSERT_TRUE(events) << c.what << ": " << events.error().code;
      seen.insert(seen.end(), events->begin(), events->end());
    }
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const WatchEvent& e) {
      return e.kind == Kind::kFolderGone;
    })) << c.what;
    const auto start = std::chrono::steady_clock::now();
    auto after = (*opened)->next(std::nullopt);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->empty()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.what;
  }
}

// More changes than one read's buffer holds: the watch says events were
// lost, and goes on telling what happens after.
TEST_F(WindowsWatch, ALostBufferIsAnOverflow) {
  const fs::path folder = temp.path() / L"busy";
  ASSERT_TRUE(os.create_folder(folder));
  auto opened = open_directory_watch(folder, 256);
  ASSERT_TRUE(opened) << opened.error().code;
  FolderWatch& small = **opened;
  for (int i = 0; i < 200; ++i) {
    write_file(folder / (L"file-" + std::to_wstring(i) + L".txt"), "x");
  }
  std::vector<WatchEvent> seen;
  const auto until = std::chrono::steady_clock::now() + 10s;
  const auto lost = [&] {
    return std::any_of(seen.begin(), seen.end(),
                       [](const WatchEvent& e) { return e.kind == Kind::kOverflow; });
  };
  while (!lost() && std::chrono::steady_clock::now() < until) {
    auto events = small.next(200ms);
    ASSERT_TRUE(events) << events.error().code;
    seen.insert(seen.end(), events->begin(), events->end());
  }
  EXPECT_TRUE(lost());
  EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                           [](const WatchEvent& e) { return e.kind == Kind::kFolderGone; }));
  // Drained, the watch tells a later change by name again.
  while (true) {
    auto events = small.next(300ms);
    ASSERT_TRUE(events);
    if (events->empty()) {
      break;
    }
  }
  write_file(folder / L"later.txt", "x");
  bool later = false;
  const auto again = std::chrono::steady_clock::now() + 10s;
  while (!later && std::chrono::steady_clock::now() < again) {
    auto events = small.next(200ms);
    ASSERT_TRUE(events);
    later = std::any_of(events->begin(), events->end(), [](const WatchEvent& e) {
      return e.kind == Kind::kWritten && e.name == L"later.txt";
    });
  }
  EXPECT_TRUE(later);
}

TEST_F(WindowsWatch, AFolderThatIsNotThereCannotBeWatched) {
  auto missing = os.watch_folder(temp.path() / L"missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::kNotFound);
  write_file(temp.path() / L"file.txt", "x");
  EXPECT_FALSE(os.watch_folder(temp.path() / L"file.txt"));
}

}  // namespace
}  // namespace tidex_lib::platform
