// The Linux layer: Desktop lookup, no-replace renames, folder removal and
// local midnight. (The Windows layer has its own suite, tests/windows.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/linux/linux_platform.hpp"
#include "platform/linux/xdg.hpp"
#include "support/test_support.hpp"

namespace tidex_lib {
namespace {

using namespace std::chrono_literals;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;

TEST(UserDirs, ParsesTheDesktopLine) {
  const fs::path home = "/home/me";
  struct Case {
    std::string text;
    std::optional<fs::path> desktop;
  };
  const std::vector<Case> cases = {
      {"XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n", "/home/me/デスクトップ"},
      {"# comment\n  XDG_DESKTOP_DIR = \"/srv/desk\"\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"", "/home/me"},
      {"XDG_DESKTOP_DIR=\"$HOME/My\\\"Desk\"", "/home/me/My\"Desk"},
      {"XDG_DESKTOP_DIR=\"relative/desk\"", std::nullopt},  // neither $HOME nor absolute
      {"XDG_DESKTOP_DIR=\"$HOMEBOY/x\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"", "/home/me/b"},
      {"XDG_DESKTOP_DIR=\"$HOME/unclosed", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::parse_user_dirs_desktop(c.text, home), c.desktop) << c.text;
  }
}

TEST(UserDirs, LocatesTheDesktopFromTheEnvironment) {
  TempHome home;
  EXPECT_EQ(platform::xdg_desktop_dir(), home.home() / "Desktop");

  std::ofstream(home.home() / ".config/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n";
  EXPECT_EQ(platform::xdg_desktop_dir(), home.home() / "デスクトップ");

  // Set to HOME itself (how xdg-user-dirs disables it): no Desktop at all.
  for (const char* value : {"$HOME", "$HOME/", "$HOME/."}) {
    std::ofstream(home.home() / ".config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"" << value << "\"\n";
    EXPECT_EQ(platform::xdg_desktop_dir(), std::nullopt) << value;
  }

  for (const char* bad_home : {"", "relative/home"}) {
    ::setenv("HOME", bad_home, 1);
    EXPECT_EQ(platform::xdg_desktop_dir(), std::nullopt) << bad_home;
  }
  ::unsetenv("HOME");
  EXPECT_EQ(platform::xdg_desktop_dir(), std::nullopt);
}

TEST(Mountinfo, ReadsMountPointsWithEscapes) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:2 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n";
  EXPECT_EQ(platform::parse_mountinfo(text), (std::vector<fs::path>{"/", "/media/my disk"}));
}

TEST(Rename, NeverReplaces) {
  TempHome home;
  TestSystemPlatform os;
  const fs::path a = home.file("a", "A");
  const fs::path b = home.file("b", "B");
  fs::create_symlink(home.desktop() / "missing", home.desktop() / "dangling");

  EXPECT_EQ(os.rename_no_replace(a, b).error().code, EEXIST);
  EXPECT_EQ(os.rename_no_replace(a, home.desktop() / "dangling").error().code, EEXIST);
  EXPECT_EQ(tidex_test::read_file(b), "B");
  EXPECT_TRUE(os.rename_no_replace(a, home.desktop() / "c"));
  EXPECT_EQ(tidex_test::read_file(home.desktop() / "c"), "A");
}

TEST(RemoveFolder, RemovesALinkNotItsTarget) {
  TempHome home;
  TestSystemPlatform os;
  const fs::path target = home.folder("target");
  home.file("target/keep.txt");
  fs::create_directory_symlink(target, home.desktop() / "link");

  EXPECT_TRUE(os.remove_folder(home.desktop() / "link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.desktop() / "link")));
  EXPECT_TRUE(fs::exists(target / "keep.txt"));
  EXPECT_EQ(os.remove_folder(target).error().code, ENOTEMPTY);
}

// Runs `body` with the process's time zone set to `zone`.
template <class Body>
void with_time_zone(const char* zone, Body body) {
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", zone, 1);
  ::tzset();
  body();
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

platform::Clock::time_point local(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return platform::Clock::from_time_t(std::mktime(&tm));
}

TEST(LocalDay, StartsAtMidnightOrTheFirstInstantOfTheDay) {
  TestSystemPlatform os;
  with_time_zone("JST-9", [&] {
    const auto noon = local(2024, 3, 5, 12, 0);
    EXPECT_EQ(os.start_of_local_day(noon), local(2024, 3, 5, 0, 0));
    const platform::LocalDate date = os.local_date(noon);
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 5);
  });
  // Summer time begins at 24:00 on the first Saturday of September: Sunday
  // 2024-09-08 has no 00:00 and begins at 01:00 summer time.
  with_time_zone("XST4XDT,M9.1.6/24,M4.1.6/24", [&] {
    const auto sunday_noon = local(2024, 9, 8, 12, 0);
    const auto start = os.start_of_local_day(sunday_noon);
    const std::time_t t = platform::Clock::to_time_t(start);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_mday, 8);
    EXPECT_EQ(tm.tm_hour, 1);
    EXPECT_EQ(tm.tm_min, 0);
    std::tm before{};
    const std::time_t earlier = t - 1;
    ::localtime_r(&earlier, &before);
    EXPECT_EQ(before.tm_mday, 7);  // one second earlier is still Saturday
  });
}

}  // namespace
}  // namespace tidex_lib
