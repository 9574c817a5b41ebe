#include "platform/linux/xdg.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tidex_lib::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  return s;
}

// The same folder with "." parts and trailing separators removed.
std::filesystem::path normalised(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

// One line "XDG_DESKTOP_DIR=\"...\"": the folder it names, when valid.
std::optional<std::filesystem::path> parse_line(std::string_view line,
                                                const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
  line = skip_blanks(line);
  if (!line.starts_with(kKey)) {
    return std::nullopt;
  }
  line = skip_blanks(line.substr(kKey.size()));
  if (!line.starts_with('=')) {
    return std::nullopt;
  }
  line = skip_blanks(line.substr(1));
  if (!line.starts_with('"')) {
    return std::nullopt;
  }
  line.remove_prefix(1);
  std::string value;
  bool relative_to_home = false;
  if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    relative_to_home = true;
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  bool closed = false;
  while (!line.empty()) {
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && !line.empty()) {
      value += line.front();
      line.remove_prefix(1);
      continue;
    }
    value += c;
  }
  if (!closed) {
    return std::nullopt;
  }
  if (relative_to_home) {
    return std::filesystem::path(home.native() + value);
  }
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> parse_user_dirs_desktop(std::string_view text,
                                                             const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (auto parsed = parse_line(line, home)) {
      found = std::move(parsed);
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return found;
}

std::optional<std::filesystem::path> xdg_desktop_dir() {
  const auto home = absolute_env("HOME");
  if (!home) {
    return std::nullopt;
  }
  const std::filesystem::path config = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
  std::optional<std::filesystem::path> desktop;
  if (std::ifstream in(config / "user-dirs.dirs"); in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    desktop = parse_user_dirs_desktop(text, *home);
  }
  if (!desktop) {
    desktop = *home / "Desktop";
  }
  // xdg-user-dirs disables a folder by setting it to HOME; organising the
  // home folder's top level is never what was asked for.
  if (normalised(*desktop) == normalised(*home)) {
    return std::nullopt;
  }
  return desktop;
}

namespace {

std::optional<std::filesystem::path> base_folder(const char* variable, const char* below_home) {
  if (auto folder = absolute_env(variable)) {
    return folder;
  }
  if (auto home = absolute_env("HOME")) {
    return *home / below_home;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> xdg_data_home() {
  return base_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> xdg_config_home() {
  return base_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> xdg_cache_home() {
  return base_folder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> home_folder() {
  return absolute_env("HOME");
}

std::optional<std::filesystem::path> xdg_home_trash() {
  if (auto data = xdg_data_home()) {
    return *data / "Trash";
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> parse_mountinfo(std::string_view text) {
  std::vector<std::filesystem::path> mounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    for (int field = 0; field < 4 && !line.empty(); ++field) {
      const std::size_t space = line.find(' ');
      line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    const std::string_view encoded = line.substr(0, line.find(' '));
    if (encoded.empty()) {
      continue;
    }
    std::string point;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] >= '0' &&
          encoded[i + 1] <= '3') {
        const int value =
            (encoded[i + 1] - '0') * 64 + (encoded[i + 2] - '0') * 8 + (encoded[i + 3] - '0');
        point += static_cast<char>(value);
        i += 3;
      } else {
        point += encoded[i];
      }
    }
    mounts.emplace_back(std::move(point));
  }
  return mounts;
}

}  // namespace tidex_lib::platform
