#include "shell/logging.hpp"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tidex_lib::shell::Log;
using tidex_lib::shell::LogLevel;

Q_LOGGING_CATEGORY(lcEngine, "js")

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(Logging, QtMessagesBecomeLinesWithDateTimeTargetAndLevel) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString() + "/logs";  // created by the log
  {
    Log log(folder, "tidex.log", 40000);
    ASSERT_FALSE(log.file_error().has_value());
    log.capture_qt_messages();
    qWarning("plain warning");
    qCDebug(lcEngine) << "console says 待機中";
    qCInfo(lcEngine, "info line");
    qCCritical(lcEngine, "critical line");
    log.write("custom", LogLevel::kTrace, "trace line");
  }
  qWarning("after the log is gone");  // must not reach the file, nor crash

  const auto lines = lines_of(folder / "tidex.log");
  ASSERT_EQ(lines.size(), 5u);
  const std::regex shape(
      R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[([^\]]+)\]\[([A-Z]+)\] (.*))");
  struct Expect {
    const char* target;
    const char* level;
    const char* message;
  };
  const Expect expected[] = {
      {"qt", "WARN", "plain warning"},   {"js", "DEBUG", "console says 待機中"},
      {"js", "INFO", "info line"},       {"js", "ERROR", "critical line"},
      {"custom", "TRACE", "trace line"},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1], expected[i].target);
    EXPECT_EQ(m[2], expected[i].level);
    EXPECT_EQ(m[3], expected[i].message);
  }
}

TEST(Logging, FileRotatesBeforeItPasses40000Bytes) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const std::string message(90, 'x');
  {
    Log log(folder, "tidex.log", 40000);
    for (int i = 0; i < 1500; ++i) {  // about 180 kB in all
      log.write("load", LogLevel::kInfo, message);
    }
  }
  ASSERT_TRUE(fs::exists(folder / "tidex.log"));
  ASSERT_TRUE(fs::exists(folder / "tidex.1.log"));
  EXPECT_LE(fs::file_size(folder / "tidex.log"), 40000u);
  EXPECT_LE(fs::file_size(folder / "tidex.1.log"), 40000u);
  EXPECT_GT(fs::file_size(folder / "tidex.1.log"), 39000u);  // rotated when full, not early
  EXPECT_FALSE(fs::exists(folder / "tidex.2.log"));
  for (const auto& line : lines_of(folder / "tidex.log")) {
    EXPECT_TRUE(line.ends_with("[load][INFO] " + message));  // no record cut in two
  }
}

TEST(Logging, UnwritableFolderLeavesStandardOutputOnly) {
  QTemporaryDir dir;
  const fs::path blocker = dir.path().toStdString() + "/file";
  std::ofstream(blocker) << "not a folder";
  Log log(blocker / "logs", "tidex.log", 40000);
  EXPECT_TRUE(log.file_error().has_value());
  log.write("t", LogLevel::kInfo, "still works");
}

}  // namespace
