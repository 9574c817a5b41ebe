#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

// The log: every record goes to standard output and to a rotating log file,
// one line each, "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message". The
// program's own code writes no records; the log receives what Qt and the web
// engine report through Qt's message handler.
namespace tidex_lib::shell {

enum class LogLevel { kError, kWarn, kInfo, kDebug, kTrace };

class Log {
 public:
  // Opens `folder`/`file_name`, rotated before it would pass `max_bytes`,
  // keeping one older file ("tidex.1.log" for "tidex.log"). The folder is
  // created, and folder and files are private and never opened through a
  // link (private_files.hpp). When the file cannot be opened so, the log
  // writes to standard output only and `file_error()` says why.
  Log(const std::filesystem::path& folder, std::string_view file_name, std::size_t max_bytes);
  ~Log();

  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Writes one record. Safe from any thread.
  void write(std::string_view target, LogLevel level, std::string_view message);

  // Routes Qt's messages into this log (target: the message's category, "qt"
  // for Qt's default category) until the log is destroyed.
  void capture_qt_messages();

  const std::optional<std::string>& file_error() const { return file_error_; }

 private:
  std::shared_ptr<spdlog::logger> logger_for(std::string_view target);

  std::optional<std::string> file_error_;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;
  std::mutex mutex_;  // guards loggers_
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers_;
  bool capturing_ = false;
};

}  // namespace tidex_lib::shell
