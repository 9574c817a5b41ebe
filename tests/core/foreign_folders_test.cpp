// Root with folders another user controls: each kind of folder the programs
// use, handed to another user or reached through that user's link.
#include "platform/foreign_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/test_support.hpp"
#include "unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using tidex_lib::platform::superuser_in_foreign_folders;
using tidex_test::TempHome;

// The expected refusals below spell this number out, so changing it means changing them too.
// Changing an owner takes a plain number, so no account with it is needed.
constexpr uid_t kOther = 65534;

// Changes the owner of a link itself, not of what it points to, which the link cases depend on. A
// failed assertion leaves this function but not the calling test.
void give(const fs::path& path) {
  ASSERT_EQ(::lchown(path.c_str(), kOther, kOther), 0) << path;
}

// Restores the variables a case changes.
class SavedVariables {
 public:
  SavedVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied, as later changes to the environment may overwrite what getenv
      // returned. An unset variable is kept apart from an empty one, so it can be unset again.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  // A case that sets another variable must add it here, or its value leaks into the cases after
  // it.
  static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                           "XDG_CACHE_HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(ForeignFolders, RootRefusesFoldersAnotherUserControls) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root is refused";
  }
  struct Case {
    const char* what;
    // Prepares the case in `home` (root's own, with .config, .local/share
    // and Desktop); the variables are set to them before.
    void (*prepare)(const fs::path& home);
    const char* expected;  // a part of the refusal; null: no refusal
  };
  const Case cases[] = {
      {"every folder root's own", [](const fs::path&) {}, nullptr},
      {"a Desktop that does not exist yet",
       [](const fs::path& home) { fs::remove(home / "Desktop"); }, nullptr},
      {"the home folder of another user", [](const fs::path& home) { give(home); }, "home folder"},
      {"a data folder of another user",
       [](const fs::path& home) {
         // Just the parent is given away and share stays root's, so the refusal must come from
         // looking above the data folder.
         fs::create_directories(home / "other/share");
         give(home / "other");
         ::setenv("XDG_DATA_HOME", (home / "other/share").c_str(), 1);
       },
       "belongs to user 65534"},
      {"a config folder others may change",
       [](const fs::path& home) {
         fs::create_directories(home / "open/config");
         ::chmod((home / "open").c_str(), 0777);
         ::setenv("XDG_CONFIG_HOME", (home / "open/config").c_str(), 1);
       },
       "may be changed by other users"},
      {"a cache folder of another user",
       [](const fs::path& home) {
         // Works through the default place, because the loop unsets XDG_CACHE_HOME before each
         // case.
         fs::create_directories(home / ".cache");
         give(home / ".cache");
       },
       "cache folder"},
      {"a Desktop, named in user-dirs.dirs, of another user",
       [](const fs::path& home) {
         // The folder named Desktop stays root's own, so a refusal shows that the configured one
         // was looked at.
         fs::create_directories(home / "theirs");
         give(home / "theirs");
         std::ofstream(home / ".config/user-dirs.dirs")
             << "XDG_DESKTOP_DIR=\"" << (home / "theirs").string() << "\"\n";
       },
       "Desktop"},
      {"a trash that is another user's link to root's folder",
       [](const fs::path& home) {
         // The target belongs to root, so the link's owner is the sole ground for refusal.
         fs::create_directories(home / "root-only");
         fs::create_directory_symlink(home / "root-only", home / ".local/share/Trash");
         give(home / ".local/share/Trash");
       },
       "is a link of user 65534"},
      {"a home reached through another user's link in a sticky folder",
       [](const fs::path& home) {
         fs::create_directories(home / "sticky");
         ::chmod((home / "sticky").c_str(), 01777);
         // The link leads back to the home that holds it. The folder around it is open to all but
         // sticky, and the expected refusal names the link, not that folder.
         fs::create_directory_symlink(home, home / "sticky/home");
         give(home / "sticky/home");
         ::setenv("HOME", (home / "sticky/home").c_str(), 1);
       },
       "is a link of user 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before TempHome, which sets the variables: this way the original values are saved,
    // and they are restored after the temporary home is gone.
    SavedVariables saved;
    TempHome home;
    ::unsetenv("XDG_CACHE_HOME");
    c.prepare(home.home());
    const auto refusal = superuser_in_foreign_folders();
    if (c.expected == nullptr) {
      EXPECT_FALSE(refusal.has_value()) << *refusal;
    } else {
      // Stops the whole test, remaining cases included, because the lines below read the text of
      // the refusal.
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.expected), std::string::npos) << *refusal;
      EXPECT_TRUE(refusal->starts_with("running as root with the ")) << *refusal;
    }
  }
}

}  // namespace
