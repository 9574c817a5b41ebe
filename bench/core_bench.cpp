// Times the core's commands against bare system-call loops over identical
// Desktops and prints the figures. Not a test: run it with `make bench`.
//
//   tidex-bench [--dir=FOLDER] [N ...]
//     N        Desktop sizes (default 10000 100000)
//     --dir    where the temporary Desktops are made (default /tmp), so that
//              file systems can be compared

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/undo.hpp"
#include "core/state/app_state.hpp"
#include "platform/linux/linux_platform.hpp"

namespace {

namespace fs = std::filesystem;
using tidex_lib::commands::CategoryRule;

const char* const kExtensions[] = {"pdf", "txt", "jpg", "PNG", "docx", "zip", "md", "csv"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh folder of its own below the bench root.
fs::path fresh(const fs::path& root, const std::string& name) {
  const fs::path path = root / name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void touch(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0)
    ::close(fd);
}

std::string file_name(std::size_t i) {
  return "file" + std::to_string(i) + "." + kExtensions[i % std::size(kExtensions)];
}

void make_files(const fs::path& desktop, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    touch(desktop / file_name(i));
}

// N project folders with two files each.
void make_folders(const fs::path& desktop, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const fs::path folder = desktop / ("project" + std::to_string(i));
    ::mkdir(folder.c_str(), 0755);
    touch(folder / (i % 2 ? "index.html" : "notes.txt"));
    touch(folder / "README");
  }
}

// Names where every fifth is a copy name whose base is missing (matched,
// then looked up) and the rest are plain.
void make_copy_names(const fs::path& desktop, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    touch(desktop / (i % 5 == 0 ? "copy" + std::to_string(i) + " (1).txt" : file_name(i)));
  }
}

using Moves = std::vector<std::pair<std::string, std::string>>;

// The moves organising makes, planned beforehand: each regular file into
// its extension folder (created here), in the order the folder lists them
// (the order organising moves in).
Moves plan_renames(const fs::path& desktop) {
  for (const char* extension : kExtensions) {
    fs::create_directories(desktop / (std::string("◇") + extension));
  }
  Moves moves;
  for (const auto& entry : fs::directory_iterator(desktop)) {
    if (!entry.is_regular_file())
      continue;
    const std::string name = entry.path().filename().string();
    const std::string extension = name.substr(name.rfind('.') + 1);
    moves.emplace_back(entry.path().string(), (desktop / ("◇" + extension) / name).string());
  }
  return moves;
}

// The bare loop organising would need at the least: one no-replace rename
// per planned move.
double bare_renames(const Moves& moves) {
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [from, to] : moves) {
    ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  return seconds_since(start);
}

// The bare loop undoing needs at the least: each planned move renamed back,
// in the order the moves were made (the order undo takes them in).
double bare_renames_back(const Moves& moves) {
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [from, to] : moves) {
    ::renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
  }
  return seconds_since(start);
}

// Lists a folder, calling `each(dir fd, name)` per entry.
template <class Each>
void list(const fs::path& folder, Each each) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      each(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
}

double bare_listing(const fs::path& desktop) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t seen = 0;
  list(desktop, [&](int, const char*) { ++seen; });
  return seen > 0 ? seconds_since(start) : 0.0;
}

// The listing with the least that any reply of the names must add: each
// name copied into one growing text, quoted, unchecked and unescaped.
double bare_listing_into_text(const fs::path& desktop) {
  const auto start = std::chrono::steady_clock::now();
  std::string text = "[";
  list(desktop, [&](int, const char* name) {
    text += '"';
    text += name;
    text += "\",";
  });
  text += ']';
  return text.size() > 2 ? seconds_since(start) : 0.0;
}

double bare_two_level_listing(const fs::path& desktop) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t seen = 0;
  list(desktop,
       [&](int, const char* name) { list(desktop / name, [&](int, const char*) { ++seen; }); });
  // `seen` keeps the loop from being optimised away.
  return seen > 0 ? seconds_since(start) : 0.0;
}

double bare_listing_with_stat(const fs::path& desktop) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t files = 0;
  list(desktop, [&](int dir, const char* name) {
    struct stat st {};
    if (::fstatat(dir, name, &st, 0) == 0 && S_ISREG(st.st_mode))
      ++files;
  });
  return seconds_since(start);
}

template <class Body>
double best_of(int repeats, Body body) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i)
    best = std::min(best, body());
  return best;
}

struct Figures {
  double organize, renames, undo, renames_back, preview, preview_excluding, listing, listing_text,
      classify, classify_reply, two_level, duplicates, listing_stat;
};

// The reply the page gets for `name`: the command run through the bridge,
// its result encoded as JSON text. Prints when the reply is not `expected`
// items long (counted as its "{" characters).
double time_reply(tidex_lib::platform::Platform& os, std::string_view name, std::string_view args,
                  std::size_t expected) {
  tidex_lib::state::AppState state;
  const auto start = std::chrono::steady_clock::now();
  auto reply = tidex_lib::dispatch(os, state, name, args);
  const double elapsed = seconds_since(start);
  if (!reply || !*reply ||
      static_cast<std::size_t>(std::count((*reply)->begin(), (*reply)->end(), '{')) != expected)
    std::fprintf(stderr, "%.*s: short reply\n", static_cast<int>(name.size()), name.data());
  return elapsed;
}

Figures run(const fs::path& root, std::size_t n) {
  tidex_lib::platform::LinuxPlatform os([] { return std::vector<fs::path>{}; });
  const std::vector<CategoryRule> rules = {{"WebProject", {"html", "css", "js"}},
                                           {"Memo", {"txt"}}};
  const char* const rules_json =
      R"({"prefix":"◇","excluded":[],"rules":[{"name":"WebProject","extensions":["html","css",)"
      R"("js"]},{"name":"Memo","extensions":["txt"]}]})";
  Figures f{};
  // Small Desktops are cheap to build and noisier to time: more rounds.
  const int repeats = n <= 20000 ? 7 : 3;
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
  const fs::path desktop = root / "Desktop";

  // Command and bare loop alternate so that drift in the machine's speed
  // reaches both; each keeps its best time.
  f.organize = f.renames = f.undo = f.renames_back = f.preview = f.preview_excluding = f.listing =
      f.listing_text = 1e9;
  // Three exclusions, as a user's list may hold: one file on the Desktop,
  // one name that is not there, one folder elsewhere. Every entry's path is
  // compared with them.
  const std::string excluding = R"({"prefix":"◇","excluded":[")" +
                                (desktop / file_name(1)).string() + R"(",")" +
                                (desktop / "gone").string() + R"(","/elsewhere/folder"]})";
  for (int i = 0; i < repeats; ++i) {
    fresh(root, "Desktop");
    make_files(desktop, n);
    tidex_lib::state::AppState state;
    ::sync();
    // Preview and listing take turns twice, so that neither is always the
    // first to read the new folder.
    for (int turn = 0; turn < 2; ++turn) {
      if (turn == 1) {
        f.listing = std::min(f.listing, bare_listing(desktop));
        f.listing_text = std::min(f.listing_text, bare_listing_into_text(desktop));
      }
      f.preview = std::min(f.preview, time_reply(os, "get_organization_preview",
                                                 R"({"prefix":"◇","excluded":[]})", n));
      f.preview_excluding = std::min(f.preview_excluding,
                                     time_reply(os, "get_organization_preview", excluding, n - 1));
      if (turn == 0) {
        f.listing_text = std::min(f.listing_text, bare_listing_into_text(desktop));
        f.listing = std::min(f.listing, bare_listing(desktop));
      }
    }
    auto start = std::chrono::steady_clock::now();
    auto moved = tidex_lib::commands::organize_files(os, state, "◇", {});
    f.organize = std::min(f.organize, seconds_since(start));
    if (!moved || *moved != n)
      std::fprintf(stderr, "organize_files moved too few\n");

    const fs::path bare = fresh(root, "bare");
    make_files(bare, n);
    const Moves moves = plan_renames(bare);
    ::sync();
    f.renames = std::min(f.renames, bare_renames(moves));

    start = std::chrono::steady_clock::now();
    auto undone = tidex_lib::commands::undo_last_operation(os, state);
    f.undo = std::min(f.undo, seconds_since(start));
    if (!undone || *undone != n)
      std::fprintf(stderr, "undo_last_operation moved back too few\n");
    f.renames_back = std::min(f.renames_back, bare_renames_back(moves));
  }

  fresh(root, "Desktop");
  make_folders(desktop, n);
  f.classify = f.classify_reply = f.two_level = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto items = tidex_lib::commands::get_classification_preview(os, "◇", {}, rules);
    f.classify = std::min(f.classify, seconds_since(start));
    if (!items || items->size() != n)
      std::fprintf(stderr, "classification preview short\n");
    f.classify_reply =
        std::min(f.classify_reply, time_reply(os, "get_classification_preview", rules_json, n));
    f.two_level = std::min(f.two_level, bare_two_level_listing(desktop));
  }

  fresh(root, "Desktop");
  make_copy_names(desktop, n);
  f.duplicates = best_of(repeats, [&] {
    const auto start = std::chrono::steady_clock::now();
    auto deleted = tidex_lib::commands::delete_duplicate_files(os, {});
    const double elapsed = seconds_since(start);
    if (!deleted || *deleted != 0)
      std::fprintf(stderr, "duplicates deleted something\n");
    return elapsed;
  });
  f.listing_stat = best_of(repeats, [&] { return bare_listing_with_stat(desktop); });
  fs::remove_all(root / "Desktop");
  fs::remove_all(root / "bare");
  return f;
}

// What reading a history of `n` moves costs the page: a page of rows at
// the start and at the end, a page of the rows a text matches, and the
// search across the history, each through the bridge as the page calls it,
// the best of a few rounds, in milliseconds. The record is made in memory
// with names as a camera gives them (`japanese`: as a Japanese user names
// files), so the figures are the history's own, not the file system's.
struct HistoryFigures {
  double first_page, last_page, text_page, find;
};

HistoryFigures history_figures(std::size_t n, bool japanese) {
  tidex_lib::state::AppState state;
  tidex_lib::state::MoveBatch batch("/home/user/Desktop", {});
  for (std::size_t i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, japanese ? "写真_旅行_%06zu.jpg" : "IMG_2024_%06zu.jpg", i);
    batch.add(name, "◇JPG", name);
  }
  const std::uint64_t id = state.history.append(std::move(batch)).value_or(0);
  const auto time = [&](std::string_view name, const std::string& args) {
    return best_of(5,
                   [&] {
                     const auto start = std::chrono::steady_clock::now();
                     auto reply = tidex_lib::dispatch(state, name, args);
                     const double elapsed = seconds_since(start);
                     if (!reply || !*reply || (*reply)->size() < 10)
                       std::fprintf(stderr, "%.*s: no reply\n", static_cast<int>(name.size()),
                                    name.data());
                     return elapsed;
                   }) *
           1000;
  };
  const std::string record = R"({"batch":)" + std::to_string(id);
  HistoryFigures f{};
  f.first_page = time("get_history_rows", record + R"(,"first":0,"count":1000})");
  f.last_page =
      time("get_history_rows",
           record + R"(,"first":)" + std::to_string(n > 1000 ? n - 1000 : 0) + R"(,"count":1000})");
  // Full-width digits, folded to the names' own: every 10th name matches.
  f.text_page = time("get_history_rows", record + R"(,"first":0,"count":1000,"text":"０.jpg"})");
  f.find = time("find_in_history",
                japanese ? R"({"text":"旅行_０００１２"})" : R"({"text":"img_2024_０００１２"})");
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  std::string base = "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--dir=")) {
      base = arg.substr(6);
    } else {
      sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
  }
  if (sizes.empty()) {
    sizes = {10000, 100000};
  }

  std::string pattern = base + "/tidex-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;

  std::vector<Figures> all;
  std::printf("%-8s %-28s %10s %10s %7s\n", "N", "measure", "command s", "bare s", "ratio");
  for (const std::size_t n : sizes) {
    const Figures f = run(root, n);
    all.push_back(f);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "organize_files / renameat2", f.organize,
                f.renames, f.organize / f.renames);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "undo / renameat2 back", f.undo,
                f.renames_back, f.undo / f.renames_back);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "organize preview / listing", f.preview,
                f.listing, f.preview / f.listing);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "  preview / listing+names", f.preview,
                f.listing_text, f.preview / f.listing_text);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "  3 exclusions / listing",
                f.preview_excluding, f.listing, f.preview_excluding / f.listing);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "classification / 2 listings", f.classify,
                f.two_level, f.classify / f.two_level);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "class. preview / 2 listings",
                f.classify_reply, f.two_level, f.classify_reply / f.two_level);
    std::printf("%-8zu %-28s %10.4f %10.4f %7.2f\n", n, "duplicates / listing+stat", f.duplicates,
                f.listing_stat, f.duplicates / f.listing_stat);
    std::fflush(stdout);
  }
  std::printf("\n%-8s %-28s %8s %8s %8s %8s\n", "N", "history (ms, through the bridge)", "page 1",
              "last", "text", "find");
  for (const std::size_t n : sizes) {
    for (const bool japanese : {false, true}) {
      const HistoryFigures h = history_figures(n, japanese);
      std::printf("%-8zu %-28s %8.2f %8.2f %8.2f %8.2f\n", n,
                  japanese ? "  Japanese names" : "  ASCII names", h.first_page, h.last_page,
                  h.text_page, h.find);
    }
  }
  if (all.size() >= 2) {
    const Figures& a = all.front();
    const Figures& b = all.back();
    std::printf("\nscaling %zu -> %zu: organize %.2fx, classification %.2fx, duplicates %.2fx\n",
                sizes.front(), sizes.back(), b.organize / a.organize, b.classify / a.classify,
                b.duplicates / a.duplicates);
  }
  fs::remove_all(root);
  return 0;
}
