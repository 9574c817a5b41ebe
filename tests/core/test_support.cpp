#include "test_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tidex_test {
namespace {

using tidex_lib::platform::DirEntry;
using tidex_lib::platform::Listing;
using tidex_lib::platform::OsResult;

// A listing that fails after a number of entries.
class FailingListing : public Listing {
 public:
  FailingListing(std::unique_ptr<Listing> inner, int after, int code)
      : inner_(std::move(inner)), left_(after), code_(code) {}
  OsResult<std::optional<DirEntry>> next() override {
    if (left_-- <= 0) {
      return std::unexpected(tidex_lib::platform::OsError{code_});
    }
    return inner_->next();
  }

 private:
  std::unique_ptr<Listing> inner_;
  int left_;
  int code_;
};

const char* const kEnvNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

}  // namespace

TempHome::TempHome() {
  for (const char* name : kEnvNames) {
    const char* value = std::getenv(name);
    saved_env_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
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
  std::error_code ignored;
  // Make every folder writable again so that the tree can be removed.
  for (auto it = fs::recursive_directory_iterator(home_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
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
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

fs::path TempHome::folder(const std::string& relative) const {
  const fs::path path = desktop_ / relative;
  fs::create_directories(path);
  return path;
}

void set_modified(const fs::path& path, std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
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
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Lexically: fs::relative would resolve a link to its target's path.
    const std::string relative = it->path().lexically_relative(root).string();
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

namespace {

constexpr uid_t kNobody = 65534;

// Runs `argv` and collects its standard output.
std::expected<ProgramRun, std::string> run(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) {
    return std::unexpected(std::string("pipe failed"));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return std::unexpected(std::string("fork failed"));
  }
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ProgramRun result;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> unprivileged_prefix() {
  if (::geteuid() != 0) {
    return {};
  }
  return {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
          "--clear-groups"};
}

}  // namespace

uid_t unprivileged_uid() {
  return ::geteuid() == 0 ? kNobody : ::geteuid();
}

gid_t unprivileged_gid() {
  return ::geteuid() == 0 ? kNobody : ::getegid();
}

std::expected<ProgramRun, std::string> run_unprivileged(const fs::path& program,
                                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = unprivileged_prefix();
  if (!argv.empty()) {
    // Can the user be switched at all, and is it then unprivileged?
    std::vector<std::string> probe = argv;
    probe.insert(probe.end(), {"id", "-u"});
    auto probed = run(probe);
    if (!probed || probed->exit_status != 0 || probed->output != std::to_string(kNobody) + "\n") {
      return std::unexpected(std::string("cannot drop root to uid 65534 with setpriv"));
    }
  }
  argv.push_back(program.string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv);
}

void give_tree(const fs::path& root, uid_t uid, gid_t gid) {
  if (::lchown(root.c_str(), uid, gid) != 0) {
    throw std::runtime_error("lchown failed: " + root.string());
  }
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (::lchown(it->path().c_str(), uid, gid) != 0) {
      throw std::runtime_error("lchown failed: " + it->path().string());
    }
  }
}

std::optional<fs::path> FaultyPlatform::desktop_path() {
  if (no_desktop_) {
    return std::nullopt;
  }
  return LinuxPlatform::desktop_path();
}

OsResult<std::unique_ptr<Listing>> FaultyPlatform::list(const fs::path& folder) {
  if (open_folder_ && folder == *open_folder_) {
    return std::unexpected(OsError{open_code_});
  }
  auto listing = LinuxPlatform::list(folder);
  if (listing && listing_folder_ && folder == *listing_folder_) {
    return std::make_unique<FailingListing>(std::move(*listing), listing_after_, listing_code_);
  }
  return listing;
}

OsResult<void> FaultyPlatform::rename_no_replace(const fs::path& from, const fs::path& to) {
  if (++renames_ == fail_rename_at_) {
    return std::unexpected(OsError{rename_code_});
  }
  return LinuxPlatform::rename_no_replace(from, to);
}

OsResult<void> FaultyPlatform::create_folder(const fs::path& path) {
  if (create_path_ && path == *create_path_) {
    return std::unexpected(OsError{create_code_});
  }
  return LinuxPlatform::create_folder(path);
}

OsResult<void> FaultyPlatform::create_folders(const fs::path& path) {
  if (create_path_ && path == *create_path_) {
    return std::unexpected(OsError{create_code_});
  }
  return LinuxPlatform::create_folders(path);
}

OsResult<void> FaultyPlatform::remove_file(const fs::path& path) {
  if (remove_path_ && path == *remove_path_) {
    return std::unexpected(OsError{remove_code_});
  }
  return LinuxPlatform::remove_file(path);
}

OsResult<void> FaultyPlatform::remove_folder(const fs::path& path) {
  if (remove_path_ && path == *remove_path_) {
    return std::unexpected(OsError{remove_code_});
  }
  return LinuxPlatform::remove_folder(path);
}

FaultyPlatform::Clock::time_point FaultyPlatform::now() {
  return clock_ ? clock_() : LinuxPlatform::now();
}

void FaultyPlatform::wait(std::chrono::microseconds duration) {
  ++waits_;
  LinuxPlatform::wait(duration);
}

std::optional<std::size_t> FaultyPlatform::name_limit(const fs::path& folder) {
  return name_limit_ ? name_limit_ : LinuxPlatform::name_limit(folder);
}

}  // namespace tidex_test
