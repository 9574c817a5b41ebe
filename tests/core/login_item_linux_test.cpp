// The XDG autostart entry behind the login item: where it goes, that
// desktop-file-validate takes it, that its Exec gives back the program's
// path whatever the path holds (and adds no line to the entry), that the
// switch reads on only for an entry that starts this very program, and
// that turning it off removes the entry, never what a link there points at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/xdg_autostart.hpp"
#include "platform/login_item.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::platform {
namespace {

using tidex_test::TempHome;
namespace fs = std::filesystem;

const LoginProgram kProgram{
    "com.velmora.tidex", "Tidex", {{"", "Tidy up"}, {"ja", "デスクトップを整理します"}}};

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Program paths that a naive Exec would break: blanks, the characters the
// format reserves, "%", line breaks that would add keys to the entry.
const char* const kOddPrograms[] = {
    "/usr/bin/tidex",
    "/opt/My Apps/tidex",
    "/home/me/a\"b`c$d\\e%f/テスト/tidex",
    "/tmp/x\nExec=/bin/evil\nHidden=true/tidex",
    "/tmp/tab\there/cr\rthere/tidex",
    "/tmp/#hash;semi&amp|pipe*star?(paren)~'quote'/tidex",
    "/tmp/%f %u %%/tidex",
};

TEST(XdgAutostart, TheEntryIsValidAndStartsTheProgramWhole) {
  TempHome home;
  for (const char* program : kOddPrograms) {
    SCOPED_TRACE(program);
    const std::string entry = autostart_entry(kProgram, program);
    EXPECT_EQ(autostart_program(entry), std::optional<std::string>(program));
    // One line per key: nothing of the path became a line of its own.
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 10);
    EXPECT_NE(entry.find(" --hidden\n"), std::string::npos);
    const fs::path path = home.home() / "check.desktop";
    write_text(path, entry);
    const std::string command = "desktop-file-validate '" + path.string() + "' 2>&1";
    FILE* validate = ::popen(command.c_str(), "r");
    ASSERT_NE(validate, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, validate) != nullptr) {
      said += buffer;
    }
    EXPECT_EQ(::pclose(validate), 0) << said;
    EXPECT_EQ(said, "");
  }
}

TEST(XdgAutostart, OnWritesTheEntryAndOffRemovesIt) {
  TempHome home;
  const auto item = system_login_item(kProgram);
  const fs::path entry = home.home() / ".config/autostart/com.velmora.tidex.desktop";
  EXPECT_EQ(autostart_entry_path(kProgram.identifier), entry);
  EXPECT_EQ(item->location(), entry.string());
  EXPECT_FALSE(item->enabled("/usr/bin/tidex"));

  for (const char* program : kOddPrograms) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(item->enable(program));
    EXPECT_EQ(read_text(entry), autostart_entry(kProgram, program));
    EXPECT_TRUE(item->enabled(program));
    // Another copy of the program is not what the entry starts.
    EXPECT_FALSE(item->enabled(std::string(program) + "-copy"));
    EXPECT_FALSE(item->enabled("/tmp/tidex"));
  }
  // Nothing left behind beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);
  EXPECT_EQ(mode_of(entry), 0644u);
  EXPECT_EQ(mode_of(entry.parent_path()), 0755u);

  ASSERT_TRUE(item->disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(item->enabled("/usr/bin/tidex"));
  EXPECT_TRUE(item->disable());  // nothing there: no error
}

// What the user's desktop does instead of deleting the entry, and entries
// that are not this program's: each reads as off.
TEST(XdgAutostart, OnlyAnEntryThatStartsThisProgramReadsOn) {
  TempHome home;
  const auto item = system_login_item(kProgram);
  const fs::path entry = home.home() / ".config/autostart/com.velmora.tidex.desktop";
  const std::string own = autostart_entry(kProgram, "/opt/tidex/tidex");
  struct Case {
    const char* what;
    std::string text;
    bool on;
  };
  const Case cases[] = {
      {"as written", own, true},
      {"CR LF lines and blanks around =",
       "[Desktop Entry]\r\nType=Application\r\nExec = /opt/tidex/tidex --hidden\r\n", true},
      {"Hidden=true added", own + "Hidden=true\n", false},
      {"turned off in GNOME's settings",
       std::string(own).replace(own.find("X-GNOME-Autostart-enabled=true"), 30,
                                "X-GNOME-Autostart-enabled=false"),
       false},
      {"another copy's Exec", autostart_entry(kProgram, "/tmp/tidex"), false},
      {"Exec in another group", "[Desktop Action x]\nExec=/opt/tidex/tidex\n", false},
      {"no Exec", "[Desktop Entry]\nType=Application\n", false},
      {"an unclosed quote", "[Desktop Entry]\nExec=\"/opt/tidex/tidex --hidden\n", false},
      {"empty", "", false},
      {"too long to be ours", own + std::string(70 * 1024, '#'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(entry, c.text);
    EXPECT_EQ(item->enabled("/opt/tidex/tidex"), c.on);
  }
  // Turning it on writes this program's entry whatever stood there.
  ASSERT_TRUE(item->enable("/opt/tidex/tidex"));
  EXPECT_EQ(read_text(entry), own);
}

TEST(XdgAutostart, ALinkAtTheEntryIsReplacedOrRemovedNotFollowed) {
  TempHome home;
  const auto item = system_login_item(kProgram);
  const fs::path entry = home.home() / ".config/autostart/com.velmora.tidex.desktop";
  const fs::path precious = home.home() / "precious.txt";
  write_text(precious, "keep me");
  fs::create_directories(entry.parent_path());
  fs::create_symlink(precious, entry);

  ASSERT_TRUE(item->enable("/usr/bin/tidex"));
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_EQ(read_text(precious), "keep me");

  fs::remove(entry);
  fs::create_symlink(precious, entry);
  ASSERT_TRUE(item->disable());
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_EQ(read_text(precious), "keep me");
}

TEST(XdgAutostart, FoldersAreMadeAsNeededAndFailuresAreTold) {
  TempHome home;
  const auto item = system_login_item(kProgram);
  // A config folder that is not there yet: made private to the user.
  fs::remove_all(home.home() / ".config");
  ASSERT_TRUE(item->enable("/usr/bin/tidex"));
  EXPECT_EQ(mode_of(home.home() / ".config"), 0700u);
  // An autostart folder of the user's keeps its mode.
  ASSERT_TRUE(item->disable());
  ::chmod((home.home() / ".config/autostart").c_str(), 0700);
  ASSERT_TRUE(item->enable("/usr/bin/tidex"));
  EXPECT_EQ(mode_of(home.home() / ".config/autostart"), 0700u);

  // A file where the folder should be.
  fs::remove_all(home.home() / ".config/autostart");
  write_text(home.home() / ".config/autostart", "not a folder");
  auto refused = item->enable("/usr/bin/tidex");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ENOTDIR);
  EXPECT_FALSE(item->enabled("/usr/bin/tidex"));
}

TEST(XdgAutostart, ARelativeOrMissingConfigHomeMeansTheHomesConfig) {
  TempHome home;
  const fs::path expected = home.home() / ".config/autostart/com.velmora.tidex.desktop";
  for (const char* value : {"", "relative/config", "./x"}) {
    SCOPED_TRACE(value);
    ::setenv("XDG_CONFIG_HOME", value, 1);
    EXPECT_EQ(autostart_entry_path(kProgram.identifier), expected);
  }
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(autostart_entry_path(kProgram.identifier), expected);
}

}  // namespace
}  // namespace tidex_lib::platform
