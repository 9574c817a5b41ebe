// The Linux side of the tests' support: a temporary HOME found through the
// XDG variables, errno values and their texts under LANG=C.UTF-8.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/test_support.hpp"

namespace tidex_test {

const Fault kAccessDenied{EACCES, "Permission denied (os error 13)"};
const Fault kIoError{EIO, "Input/output error (os error 5)"};
const Fault kBusy{EBUSY, "Device or resource busy (os error 16)"};
const Fault kNoSpace{ENOSPC, "No space left on device (os error 28)"};
const Fault kCrossDevice{EXDEV, "Invalid cross-device link (os error 18)"};
const Fault kFileExists{EEXIST, "File exists (os error 17)"};
const Fault kNotFound{ENOENT, "No such file or directory (os error 2)"};
const Fault kNotAFolder{ENOTDIR, "Not a directory (os error 20)"};
const Fault kInvalidName{EINVAL, "Invalid argument (os error 22)"};
// Has the same code as kNoSpace, 28, but another text, so a comparison of codes alone cannot tell
// the two apart.
const Fault kWatchLimit{
    ENOSPC,
    "The limit on inotify watches is reached (sysctl fs.inotify.max_user_watches) (os error 28)"};

std::optional<std::string> links_unavailable() {
  return std::nullopt;
}

std::optional<std::string> invalid_names_unavailable() {
  return std::nullopt;
}

bool names_ignore_case() {
  return false;
}

// Native paths are bytes here, so the text passes through unconverted, invalid UTF-8 included.
fs::path name_path(std::string_view text) {
  return fs::path(std::string(text));
}

// A path that ends in "/" has an empty filename and so gives an empty string.
std::string name_string(const fs::path& path) {
  return path.filename().native();
}

namespace {

// The constructor saves these and the destructor restores them. A variable that the constructor
// sets must be listed here, or its change outlives the fixture.
const char* const kEnvNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

}  // namespace

TestSystemPlatform::TestSystemPlatform() : LinuxPlatform([] { return std::vector<fs::path>{}; }) {}

// The environment changes last: when a folder cannot be made, the constructor throws, no
// destructor runs, and the variables still have their old values. Nested fixtures must end in
// reverse order, since each one restores what it found.
TempHome::TempHome() {
  for (const char* name : kEnvNames) {
    const char* value = std::getenv(name);
    // An unset variable is saved as nothing, distinct from an empty one, so that the destructor
    // can unset it again.
    saved_env_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  // mkdtemp overwrites the six X in place, so it needs a writable string that ends with them.
  std::string pattern = (fs::temp_directory_path() / "tidex-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  home_ = pattern;
  desktop_ = home_ / "Desktop";
  fs::create_directories(desktop_);
  fs::create_directories(home_ / ".config");
  fs::create_directories(home_ / ".local/share");
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
}

TempHome::~TempHome() {
  // A destructor must not throw, so errors go into this code and are dropped.
  std::error_code ignored;
  // Make every folder writable again so that the tree can be removed.
  for (auto it = fs::recursive_directory_iterator(home_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder on the next increment, so a folder of mode 000 gets mode 700
    // just in time to be read. is_directory follows links; without the second test, a link would
    // pass the change on to its target, perhaps outside this tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(home_, ignored);
  for (const auto& [name, value] : saved_env_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

fs::path TempHome::file(const std::string& relative, const std::string& content) const {
  const fs::path path = desktop_ / relative;
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the caller gets the path.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

fs::path TempHome::folder(const std::string& relative) const {
  const fs::path path = desktop_ / relative;
  fs::create_directories(path);
  return path;
}

// Replaces the whole file, so the last call counts. $HOME is written literally: "Other" gives the
// line XDG_DESKTOP_DIR="$HOME/Other". desktop_ keeps its value, so file() and folder() still work
// below the first Desktop.
void TempHome::point_desktop_at(std::string_view relative) const {
  std::ofstream(home_ / ".config/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"$HOME/" << relative << "\"\n";
}

void set_modified(const fs::path& path, std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  // Rounds down, not toward zero, because the nanoseconds must not be negative: 0.25 s before the
  // epoch becomes -1 s and 750000000 ns.
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  // The first entry is the access time, the second the modification time; both get the same value.
  const timespec times[2] = {{secs.count(), nanos.count()}, {secs.count(), nanos.count()}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat failed");
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting by bytes makes lists comparable and puts "B" before
  // "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool entry_exists(const fs::path& path) {
  // symlink_status looks at the link itself, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path));
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Lexically: fs::relative would resolve a link to its target's path.
    const std::string relative = it->path().lexically_relative(root).string();
    // Links are tested first because is_directory follows them and would record a link to a folder
    // as "dir".
    if (it->is_symlink()) {
      tree[relative] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[relative] = "dir";
    } else {
      tree[relative] = "file:" + read_file(it->path());
    }
  }
  return tree;
}

}  // namespace tidex_test
