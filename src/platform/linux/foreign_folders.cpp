#include "platform/foreign_folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/linux/xdg.hpp"

namespace tidex_lib::platform {
namespace {

namespace fs = std::filesystem;

// "user 1000 (alice)", or "user 1000" when the system knows no such name.
std::string user_text(uid_t uid) {
  std::string text = "user " + std::to_string(uid);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    text += std::string(" (") + found->pw_name + ")";
  }
  return text;
}

// What another user could do to `path` as far as it exists: a link on the
// way as written that is not root's, or, on the way the links lead, an entry
// that is not root's or a folder others may change entries of (writable by
// group or others, without the sticky bit that keeps them to their own).
std::optional<std::string> foreign_part(const fs::path& path) {
  fs::path prefix;
  fs::path deepest;
  struct stat st {};
  for (const fs::path& part : path.lexically_normal()) {
    prefix /= part;
    if (::lstat(prefix.c_str(), &st) != 0) {
      break;  // the rest does not exist (yet)
    }
    deepest = prefix;
    if (S_ISLNK(st.st_mode) && st.st_uid != 0) {
      return prefix.string() + " is a link of " + user_text(st.st_uid);
    }
  }
  if (deepest.empty()) {
    return std::nullopt;
  }
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(deepest.c_str(), nullptr),
                                                         &std::free);
  if (!real) {
    return std::nullopt;  // a dangling link of root's: nothing to use yet
  }
  fs::path step;
  for (const fs::path& part : fs::path(real.get())) {
    step /= part;
    if (::lstat(step.c_str(), &st) != 0) {
      return std::nullopt;
    }
    if (st.st_uid != 0) {
      return step.string() + " belongs to " + user_text(st.st_uid);
    }
    if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        (st.st_mode & S_ISVTX) == 0) {
      return step.string() + " may be changed by other users";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> superuser_in_foreign_folders() {
  if (::geteuid() != 0) {
    return std::nullopt;
  }
  struct Folder {
    const char* role;
    std::optional<fs::path> (*find)();
  };
  // In this order: the Desktop is named in a file of the config folder.
  constexpr Folder kFolders[] = {
      {"home folder", home_folder},       {"data folder", xdg_data_home},
      {"config folder", xdg_config_home}, {"cache folder", xdg_cache_home},
      {"Desktop", xdg_desktop_dir},       {"trash", xdg_home_trash},
  };
  for (const Folder& folder : kFolders) {
    const std::optional<fs::path> path = folder.find();
    if (!path) {
      continue;
    }
    if (auto problem = foreign_part(*path)) {
      return std::string("running as root with the ") + folder.role + " " + path->string() +
             ", but " + *problem +
             ". Run the program as that user, or as root with a home of root's own "
             "(sudo -H, su -).";
    }
  }
  return std::nullopt;
}

}  // namespace tidex_lib::platform
