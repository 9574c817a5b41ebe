// Start at login through an XDG autostart entry. The entry is written whole
// to a temporary file beside it and renamed over it, so that a desktop
// reading it at login never sees half of it.
#include "platform/linux/xdg_autostart.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/linux/xdg.hpp"

namespace tidex_lib::platform {
namespace {

// The longest entry read back: the program's own is a few hundred bytes.
constexpr std::size_t kLongestEntry = 64 * 1024;

// `argument` as one argument of Exec: quoted when it holds a reserved
// character (or is empty), with ", `, $ and \ escaped inside the quotes;
// then, as every string value, \ doubled and line breaks, tabs and carriage
// returns written \n, \t, \r; and a literal % written %%.
std::string exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";
  std::string quoted(argument);
  if (argument.find_first_of(kReserved) != std::string_view::npos || argument.empty()) {
    quoted = "\"";
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') {
        quoted += '\\';
      }
      quoted += c;
    }
    quoted += '"';
  }
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      case '%':
        value += "%%";
        break;
      default:
        value += c;
    }
  }
  return value;
}

// A string value with its escapes (\s \n \t \r \\) undone.
std::string unescaped_value(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        text += '\\';
        text += value[i];
    }
  }
  return text;
}

// The first argument of an Exec value (string escapes undone): a quoted
// argument with its escapes undone, or the text up to the first blank;
// "%%" is a literal "%".
std::optional<std::string> first_argument(std::string_view exec) {
  std::size_t at = exec.find_first_not_of(" \t");
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  std::string argument;
  if (exec[at] == '"') {
    bool closed = false;
    for (++at; at < exec.size(); ++at) {
      const char c = exec[at];
      if (c == '\\' && at + 1 < exec.size()) {
        argument += exec[++at];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        argument += c;
      }
    }
    if (!closed) {
      return std::nullopt;
    }
  } else {
    const std::size_t end = exec.find_first_of(" \t", at);
    argument = std::string(exec.substr(at, end == std::string_view::npos ? end : end - at));
  }
  std::string text;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    text += argument[i];
    if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') {
      ++i;
    }
  }
  return text;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::unexpected<OsError> last_error() {
  return std::unexpected(OsError(errno));
}

// Makes `folder` (with `mode`) and the folders above it that are missing
// (private to the user); folders already there keep their modes.
OsResult<void> make_folders(const std::filesystem::path& folder, mode_t mode) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? OsResult<void>{} : std::unexpected(OsError(ENOTDIR));
  }
  if (errno != ENOENT) {
    return last_error();
  }
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto made = make_folders(folder.parent_path(), 0700); !made) {
      return made;
    }
  }
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
    return last_error();
  }
  return {};
}

class XdgAutostart : public LoginItem {
 public:
  explicit XdgAutostart(LoginProgram program) : program_(std::move(program)) {}

  bool enabled(const std::filesystem::path& executable) override {
    const std::optional<std::filesystem::path> path = autostart_entry_path(program_.identifier);
    if (!path) {
      return false;
    }
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
      return false;
    }
    std::string text(kLongestEntry + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLongestEntry) {
      return false;
    }
    const std::optional<std::string> started = autostart_program(text);
    return started && *started == executable.native();
  }

  OsResult<void> enable(const std::filesystem::path& executable) override {
    const std::optional<std::filesystem::path> path = autostart_entry_path(program_.identifier);
    if (!path) {
      return std::unexpected(OsError(ENOENT));
    }
    if (auto made = make_folders(path->parent_path(), 0755); !made) {
      return made;
    }
    const std::string text = autostart_entry(program_, executable);
    std::string temporary = (path->parent_path() / ("." + path->filename().native() + ".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
      return last_error();
    }
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t now = ::write(fd, text.data() + written, text.size() - written);
      if (now < 0) {
        if (errno == EINTR) {
          continue;
        }
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(OsError(code));
      }
      written += static_cast<std::size_t>(now);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
      const int code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return std::unexpected(OsError(code));
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path->c_str()) != 0) {
      const int code = errno;
      ::unlink(temporary.c_str());
      return std::unexpected(OsError(code));
    }
    return {};
  }

  OsResult<void> disable() override {
    const std::optional<std::filesystem::path> path = autostart_entry_path(program_.identifier);
    if (!path) {
      return {};
    }
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
      return last_error();
    }
    return {};
  }

  std::string location() override {
    const std::optional<std::filesystem::path> path = autostart_entry_path(program_.identifier);
    return path ? path->string() : std::string("$XDG_CONFIG_HOME/autostart");
  }

 private:
  LoginProgram program_;
};

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier) {
  const std::optional<std::filesystem::path> config = xdg_config_home();
  if (!config) {
    return std::nullopt;
  }
  return *config / "autostart" / (std::string(identifier) + ".desktop");
}

std::string autostart_entry(const LoginProgram& program, const std::filesystem::path& executable) {
  std::string entry;
  entry += "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Version=1.4\n";
  entry += "Name=" + program.name + "\n";
  for (const auto& [locale, text] : program.comments) {
    entry += locale.empty() ? "Comment=" : "Comment[" + locale + "]=";
    entry += text + "\n";
  }
  entry += "Exec=" + exec_argument(executable.native()) + " --hidden\n";
  entry += "Icon=" + program.identifier + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

std::optional<std::string> autostart_program(std::string_view entry) {
  bool in_group = false;
  std::optional<std::string> exec;
  bool off = false;
  while (!entry.empty()) {
    const std::size_t end = entry.find('\n');
    std::string_view line = entry.substr(0, end);
    entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_group || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string value = unescaped_value(trimmed(line.substr(equals + 1)));
    if (key == "Exec") {
      exec = value;
    } else if ((key == "Hidden" && value == "true") ||
               (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      off = true;
    }
  }
  if (!exec || off) {
    return std::nullopt;
  }
  return first_argument(*exec);
}

std::unique_ptr<LoginItem> system_login_item(LoginProgram program) {
  return std::make_unique<XdgAutostart>(std::move(program));
}

}  // namespace tidex_lib::platform
