#include "shell/logging.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstring>
#include <string_view>

#include "shell/private_files.hpp"

namespace tidex_lib::shell {

namespace {

// "tidex.log" -> "tidex.1.log": the older part of the log.
std::string older_part_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return name + ".1";
  }
  return name.substr(0, dot) + ".1" + name.substr(dot);
}

// A log file in a private folder, rotated to one older part before it would
// pass its limit: the file is written through its own descriptor, the
// rotation renames inside the folder's descriptor, and the new file is
// opened without following a link (private_files.hpp), so no planted link
// is ever appended to or truncated.
class PrivateRotatingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  PrivateRotatingSink(FileHandle folder, FileHandle file, std::string name, std::size_t max_bytes)
      : folder_(std::move(folder)),
        file_(std::move(file)),
        name_(std::move(name)),
        older_name_(older_part_name(name_)),
        max_bytes_(max_bytes),
        size_(static_cast<std::size_t>(file_size(file_))) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (size_ > 0 && size_ + line.size() > max_bytes_) {
      rotate();
    }
    if (!file_.valid()) {
      return;
    }
    size_ += append_text(file_, std::string_view(line.data(), line.size()));
  }

  void flush_() override {}  // every line is written at once

 private:
  void rotate() {
    if (!rename_entry(folder_, name_, older_name_)) {
      // The file stays: it starts again from empty rather than grow.
      if (truncate_file(file_)) {
        size_ = 0;
      }
      return;
    }
    auto next = open_private_file(folder_, name_, FileAccess::kAppend);
    file_ = next ? std::move(*next) : FileHandle();
    size_ = 0;
  }

  FileHandle folder_;
  FileHandle file_;
  std::string name_;
  std::string older_name_;
  std::size_t max_bytes_;
  std::size_t size_ = 0;
};

// The line's level: "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
class LevelFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm& /*tm*/,
              spdlog::memory_buf_t& dest) override {
    std::string_view text;
    switch (msg.level) {
      case spdlog::level::trace:
        text = "TRACE";
        break;
      case spdlog::level::debug:
        text = "DEBUG";
        break;
      case spdlog::level::info:
        text = "INFO";
        break;
      case spdlog::level::warn:
        text = "WARN";
        break;
      default:
        text = "ERROR";
        break;
    }
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return spdlog::level::err;
    case LogLevel::kWarn:
      return spdlog::level::warn;
    case LogLevel::kInfo:
      return spdlog::level::info;
    case LogLevel::kDebug:
      return spdlog::level::debug;
    case LogLevel::kTrace:
      return spdlog::level::trace;
  }
  return spdlog::level::err;
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelFlag>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
  return formatter;
}

std::atomic<Log*> g_qt_target{nullptr};

void route_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Log* log = g_qt_target.load();
  if (log == nullptr) {
    return;
  }
  LogLevel level = LogLevel::kError;
  switch (type) {
    case QtDebugMsg:
      level = LogLevel::kDebug;
      break;
    case QtInfoMsg:
      level = LogLevel::kInfo;
      break;
    case QtWarningMsg:
      level = LogLevel::kWarn;
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      level = LogLevel::kError;
      break;
  }
  const char* category = context.category;
  std::string_view target =
      category == nullptr || std::strcmp(category, "default") == 0 ? "qt" : category;
  const QByteArray utf8 = text.toUtf8();
  log->write(target, level, std::string_view(utf8.constData(), utf8.size()));
}

}  // namespace

Log::Log(const std::filesystem::path& folder, std::string_view file_name, std::size_t max_bytes) {
  sinks_.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  const std::string name(file_name);
  auto log_folder = open_private_folder(folder);
  if (!log_folder) {
    file_error_ = log_folder.error();
  } else if (auto file = open_private_file(*log_folder, name, FileAccess::kAppend); !file) {
    file_error_ = file.error();
  } else {
    // The older part becomes private too (logs of earlier versions were
    // readable by everyone), never through a link.
    make_private_if_own(*log_folder, older_part_name(name));
    sinks_.push_back(std::make_shared<PrivateRotatingSink>(std::move(*log_folder), std::move(*file),
                                                           name, max_bytes));
  }
  for (auto& sink : sinks_) {
    sink->set_formatter(line_formatter());
  }
}

Log::~Log() {
  if (capturing_) {
    qInstallMessageHandler(nullptr);
    g_qt_target.store(nullptr);
  }
  for (auto& sink : sinks_) {
    sink->flush();
  }
}

std::shared_ptr<spdlog::logger> Log::logger_for(std::string_view target) {
  std::lock_guard lock(mutex_);
  if (auto it = loggers_.find(target); it != loggers_.end()) {
    return it->second;
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(target), sinks_.begin(), sinks_.end());
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  loggers_.emplace(std::string(target), logger);
  return logger;
}

void Log::write(std::string_view target, LogLevel level, std::string_view message) {
  logger_for(target)->log(to_spdlog(level), "{}", message);
}

void Log::capture_qt_messages() {
  g_qt_target.store(this);
  qInstallMessageHandler(route_qt_message);
  capturing_ = true;
}

}  // namespace tidex_lib::shell
