// The log against a hostile folder: links, hard links and FIFOs planted where
// its files go, and a folder another user owns. Nothing outside the log's own
// files is ever written, and the folder and files are private whatever the
// umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/logging.hpp"
#include "unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using tidex_lib::shell::Log;
using tidex_lib::shell::LogLevel;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(LogLinks, PlantedLinksAndOddFilesAreNeverWrittenThrough) {
  struct Case {
    const char* what;
    // Plants the trap in `logs` (not yet created unless the case does) that
    // would lead writes to `victim`.
    void (*plant)(const fs::path& logs, const fs::path& victim);
    bool file_refused;  // the log file cannot be opened at all
  };
  const Case cases[] = {
      {"the log file is a link",
       [](const fs::path& logs, const fs::path& victim) {
         fs::create_directories(logs);
         fs::create_symlink(victim, logs / "tidex.log");
       },
       true},
      {"the log file is a hard link",
       [](const fs::path& logs, const fs::path& victim) {
         fs::create_directories(logs);
         fs::create_hard_link(victim, logs / "tidex.log");
       },
       true},
      {"the log file is a FIFO",
       [](const fs::path& logs, const fs::path&) {
         fs::create_directories(logs);
         ASSERT_EQ(::mkfifo((logs / "tidex.log").c_str(), 0600), 0);
       },
       true},
      {"the log folder is a link",
       [](const fs::path& logs, const fs::path& victim) {
         fs::create_directories(logs.parent_path());
         fs::create_directory_symlink(victim.parent_path(), logs);
       },
       true},
      {"the older part is a link (rotation)",
       [](const fs::path& logs, const fs::path& victim) {
         fs::create_directories(logs);
         fs::create_symlink(victim, logs / "tidex.1.log");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path victim = root / "root-only/victim";
    fs::create_directories(victim.parent_path());
    std::ofstream(victim) << "secret\n";
    ::chmod(victim.c_str(), 0600);
    const fs::path logs = root / "data/logs";
    c.plant(logs, victim);
    {
      Log log(logs, "tidex.log", 1000);
      EXPECT_EQ(log.file_error().has_value(), c.file_refused);
      for (int i = 0; i < 100; ++i) {  // several rotations
        log.write("t", LogLevel::kInfo, std::string(50, 'x'));
      }
    }
    EXPECT_EQ(read_all(victim), "secret\n");
    EXPECT_EQ(mode_of(victim), 0600u);
    EXPECT_EQ(
        fs::directory_iterator(victim.parent_path()) != fs::directory_iterator() &&
            std::next(fs::directory_iterator(victim.parent_path())) == fs::directory_iterator(),
        true)
        << "nothing new beside the victim";
  }
}

TEST(LogLinks, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to hand the folder to another user";
  }
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  ::chmod(root.c_str(), 0755);  // the other user may pass through
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "secret\n";
  ::chmod(victim.c_str(), 0600);
  const fs::path logs = root / "logs";
  fs::create_directories(logs);
  tidex_test::give_tree(logs, tidex_test::unprivileged_uid(), tidex_test::unprivileged_gid());
  // The other user plants the link in the folder it owns.
  auto planted = tidex_test::run_unprivileged(
      "/bin/ln", {"-s", victim.string(), (logs / "tidex.log").string()});
  if (!planted) {
    GTEST_SKIP() << planted.error();
  }
  ASSERT_EQ(planted->exit_status, 0);
  {
    Log log(logs, "tidex.log", 1000);
    ASSERT_TRUE(log.file_error().has_value());
    EXPECT_NE(log.file_error()->find("belongs to user 65534"), std::string::npos)
        << *log.file_error();
    log.write("t", LogLevel::kInfo, "never in the victim");
  }
  EXPECT_EQ(read_all(victim), "secret\n");
}

TEST(LogLinks, FolderAndFilesArePrivateWhateverTheUmask) {
  for (const mode_t umask : {0000, 0022, 0277}) {
    SCOPED_TRACE(umask);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    // One log made afresh, one over the world-readable files of an earlier
    // version.
    const fs::path fresh = root / "fresh/logs";
    const fs::path earlier = root / "earlier/logs";
    fs::create_directories(earlier);
    std::ofstream(earlier / "tidex.log") << "old\n";
    std::ofstream(earlier / "tidex.1.log") << "older\n";
    ::chmod(earlier.c_str(), 0755);
    ::chmod((earlier / "tidex.log").c_str(), 0644);
    ::chmod((earlier / "tidex.1.log").c_str(), 0644);
    const mode_t saved = ::umask(umask);
    for (const fs::path& logs : {fresh, earlier}) {
      Log log(logs, "tidex.log", 40000);
      ASSERT_FALSE(log.file_error().has_value()) << *log.file_error();
      log.write("t", LogLevel::kInfo, "line");
    }
    ::umask(saved);
    EXPECT_EQ(mode_of(fresh.parent_path()), 0700u);
    for (const fs::path& logs : {fresh, earlier}) {
      EXPECT_EQ(mode_of(logs), 0700u) << logs;
      EXPECT_EQ(mode_of(logs / "tidex.log"), 0600u) << logs;
    }
    EXPECT_EQ(mode_of(earlier / "tidex.1.log"), 0600u);
    EXPECT_TRUE(read_all(earlier / "tidex.log").starts_with("old\n"));
  }
}

}  // namespace
