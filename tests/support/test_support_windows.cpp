// The Windows side of the tests' support (run under wine): a temporary HOME
// whose Desktop TestSystemPlatform's lookup gives, files written through the
// "\\?\" form, GetLastError codes and wine's texts for them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/windows/windows_text.hpp"
#include "support/test_support.hpp"
#include "windows_test_support.hpp"

namespace tidex_test {

// The messages are wine's own (Windows words them differently).
const Fault kAccessDenied{5, "Access denied. (os error 5)"};
const Fault kIoError{1117, "I/O device error. (os error 1117)"};
const Fault kBusy{32, "Sharing violation. (os error 32)"};
const Fault kNoSpace{112, "Disk full. (os error 112)"};
const Fault kCrossDevice{17, "Not same device. (os error 17)"};
const Fault kFileExists{183, "File already exists. (os error 183)"};
const Fault kNotFound{2, "File not found. (os error 2)"};
const Fault kNotAFolder{3, "Path not found. (os error 3)"};
const Fault kInvalidName{123, "Invalid name. (os error 123)"};
// Equals kNoSpace in code and text, so neither tells the two apart here.
const Fault kWatchLimit{112, "Disk full. (os error 112)"};

std::optional<std::string> links_unavailable() {
  return "wine creates no symbolic links (it moves or copies a link's target instead)";
}

std::optional<std::string> invalid_names_unavailable() {
  return "wine stores no name that is not valid UTF-16 (its Unix names are UTF-8)";
}

bool names_ignore_case() {
  return true;
}

// Decodes explicitly to UTF-16, so the result does not depend on the code page.
fs::path name_path(std::string_view text) {
  return fs::path(tidex_lib::platform::wide_from_wtf8(text));
}

std::string name_string(const fs::path& path) {
  return tidex_lib::platform::wtf8_from_wide(path.filename().native());
}

namespace {

using tidex_lib::platform::WindowsPlatform;

// The Desktop that TestSystemPlatform's lookup gives: the innermost TempHome's.
std::optional<fs::path> test_desktop;

// Numbers the homes of one process, so that nested or successive fixtures get different folders;
// atomic, so threads cannot draw the same number.
std::atomic<int> home_counter{0};

// A failure is reported to gtest without ending the test, so the caller carries on and may meet
// follow-up errors.
void create_folders(const fs::path& path) {
  if (auto made = WindowsPlatform().create_folders(path); !made) {
    ADD_FAILURE() << "create " << text_of(path) << ": " << made.error().code;
  }
}

// Adds the entries below `folder` to `tree`, keyed by `prefix` + name.
void add_tree(WindowsPlatform& os, const fs::path& folder, const std::string& prefix,
              std::map<std::string, std::string>& tree) {
  auto listing = os.list(folder);
  if (!listing) {
    ADD_FAILURE() << "list " << text_of(folder) << ": " << listing.error().code;
    return;
  }
  while (true) {
    // next() gives a result around an optional entry; an empty optional ends the listing.
    auto next = (*listing)->next();
    if (!next || !next->has_value()) {
      break;
    }
    const fs::path path = folder / (*next)->name;
    const std::string relative = prefix + name_string(path);
    auto attributes = os.attributes(path);
    if (attributes && attributes->kind == tidex_lib::platform::EntryKind::kFolder) {
      // The folder gets its own key before its entries, so an empty folder shows up too. The
      // prefix grows with each level: "a" is "dir", then "a/b.txt" is "file:" and its content.
      tree[relative] = "dir";
      add_tree(os, path, relative + "/", tree);
    } else {
      tree[relative] = "file:" + read_file(path);
    }
  }
}

// Removes the tree at `path` through the layer, which reaches every name
// (fs::remove_all does not, for names such as " . .").
void remove_tree(WindowsPlatform& os, const fs::path& path) {
  auto attributes = os.attributes(path);
  if (attributes && attributes->kind == tidex_lib::platform::EntryKind::kFolder) {
    if (auto listing = os.list(path)) {
      // The names are collected first, so nothing is deleted while the listing is still being
      // read.
      std::vector<fs::path> entries;
      while (true) {
        auto next = (*listing)->next();
        if (!next || !next->has_value()) {
          break;
        }
        entries.push_back(path / (*next)->name);
      }
      // Drops the listing before anything is removed, since on Windows an open search handle can
      // keep its folder from going away.
      listing->reset();
      for (const fs::path& entry : entries) {
        remove_tree(os, entry);
      }
    }
    // Comes after the entries, because a folder must be empty to be removed.
    os.remove_folder(path);
  } else {
    os.remove_file(path);  // read-only files as well
  }
}

}  // namespace

// The lambda reads test_desktop when it is called, not when the platform is built, so it sees the
// value that a later TempHome or point_desktop_at() sets.
TestSystemPlatform::TestSystemPlatform() : WindowsPlatform([] { return test_desktop; }) {}

// Saves the enclosing fixture's Desktop before replacing it, so fixtures can nest as long as the
// inner one ends first.
TempHome::TempHome() : saved_desktop_(test_desktop) {
  wchar_t temp[MAX_PATH + 1];
  // The length returned on success leaves out the terminating null, so it is the exact size of the
  // string. For process 40, the first home is then "tidex-test-40-0" below that folder.
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  home_ = fs::path(std::wstring(temp, length)) /
          (L"tidex-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(home_counter++));
  desktop_ = home_ / "Desktop";
  create_folders(desktop_);
  create_folders(home_ / ".config");
  create_folders(home_ / ".local" / "share");
  test_desktop = desktop_;
}

// Puts back the Desktop found at construction, which also undoes any point_desktop_at() call made
// in between.
TempHome::~TempHome() {
  WindowsPlatform os;
  remove_tree(os, home_);
  test_desktop = saved_desktop_;
}

// Goes through at(), so the name is decoded as in name_path() and may hold unpaired surrogates as
// generalized UTF-8.
fs::path TempHome::file(const std::string& relative, const std::string& content) const {
  const fs::path path = at(relative);
  create_folders(path.parent_path());
  tidex_windows_test::write_file(path, content);
  return path;
}

fs::path TempHome::folder(const std::string& relative) const {
  const fs::path path = at(relative);
  create_folders(path);
  return path;
}

// Changes the shared lookup value and leaves desktop_ alone, so at(), file() and folder() still
// work below the first Desktop. The folder is not created here.
void TempHome::point_desktop_at(std::string_view relative) const {
  test_desktop = home_ / name_path(relative);
}

void set_modified(const fs::path& path, std::chrono::system_clock::time_point when) {
  tidex_windows_test::set_modified(path, when);
}

// Lists through the platform layer. If the folder cannot be listed, the test is marked as failed
// and the result is empty.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  WindowsPlatform os;
  auto listing = os.list(folder);
  if (!listing) {
    ADD_FAILURE() << "list " << text_of(folder) << ": " << listing.error().code;
    return names;
  }
  while (true) {
    auto next = (*listing)->next();
    if (!next || !next->has_value()) {
      break;
    }
    // Uses the same conversion as name_string(), so the results of both can be compared directly.
    names.push_back(tidex_lib::platform::wtf8_from_wide((*next)->name));
  }
  // Sorts by bytes, so case counts here although the file system ignores it: "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  // A failed read gives an empty string, the same as an empty file; use entry_exists() to tell
  // them apart.
  return tidex_windows_test::read_file(path).value_or(std::string());
}

bool entry_exists(const fs::path& path) {
  return WindowsPlatform().entry_exists(path);
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  WindowsPlatform os;
  // The empty prefix makes the keys relative to root, which gets no key itself. If root cannot be
  // listed, add_tree() marks the test as failed and the map stays empty.
  add_tree(os, root, "", tree);
  return tree;
}

}  // namespace tidex_test
